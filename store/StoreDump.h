// Text form of the files of a profile's database folder, for checking a day
// from outside (the tool kvsa-dumpday and tests): one "name=value" a line.
#pragma once

#include <string>

// The file's kind follows from its name: "main.dat", "ip.dat", "live.dat",
// else a day file. Returns the lines (each ending in '\n'); a missing or
// damaged file throws CKException with the reason.
//   day file   kind=day, day, first, last, then the totals hits, visits,
//              pageviews, bytes_sent, bytes_received, bounces, entries,
//              exits, unique_visitors, spider_hits (exits, and spider hits,
//              as sums over their tables) and the table sizes (table_<name>)
//   main.dat   kind=main, first, last, day_files, read_states, report_sets,
//              unique_ip_day, stored_unique_ip_day
//   ip.dat     kind=ip, day, addresses
//   live.dat   kind=live, visitors, open_pages (visitors with a page list)
std::string fn_s_DumpStoreFile(const std::string& sPath);
