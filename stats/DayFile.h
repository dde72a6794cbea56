// Day files: one analysed day of a profile as a binary file, the version
// word g_dwProfileDatFileVer followed by the archive form of the day
// (operator<< of CExDayStatData):
//   CDayStatData part: first and last time, has-data byte, reserved word,
//   referrer kinds, totals, the client-host, remote-host, user, file,
//   directory, extension, agent, HTTP-error, Win32-error, file-referrer,
//   referring-URL, referring-site and tracked-file tables, the visit lengths,
//   the search engines, the path tree, the attacks, the advertisements, the
//   24 hours, the file types, the server-name, site-name, address-and-port,
//   computer-name and host-name tables;
//   derived part: keywords, phrases, operating systems, spiders, browsers,
//   domain suffixes, domains, providers, departments, the /24, /16 and /8
//   networks, visit depths, the three address families, the countries and
//   (files above 0x100FF) the unique visitors;
//   then (files above 0x10103) the day's address set (CDayAddressSet; not
//   known when read from an older file), and (files above 0x10104) the
//   visit-depth bucket of each stored visitor the depths count (int32
//   count, then key and int32 bucket each; see m_iDepthCounted).
// Tables hold only entries with the save flag and hits above 0; reading
// replaces every table and vector and leaves every save flag clear. Older
// files lack what later versions added; the record readers test
// g_dwReadProfileDatFileVer.
#pragma once

#include <cstddef>
#include <string>

#include "stats/ExDayStatData.h"

class CPackedPathTree;

// Replaces the file at sPath with the version word and the day. The data go
// to a temporary file first, so a failed save leaves the previous file as it
// was. Throws CKException "failed in creating <path>" or "failed in writing
// <path>".
// With nThreads above 1 the file's parts are encoded side by side on that
// many threads (the caller's among them) into memory first: the same bytes,
// for a caller that has the processors to itself (the run's last day); day
// must not change meanwhile. Lines of a failed part are written on the
// calling thread.
void fn_v_SaveDayFile(const std::string& sPath, const CExDayStatData& day, size_t nThreads = 1);

// The bytes fn_v_SaveDayFile writes for day, so that another thread can write
// them while day goes on being used (emptied for a later day). sPath names
// the file in messages. Throws CKException "failed in creating <path>" or
// "failed in writing <path>: Cannot allocate memory" when the memory runs
// out. nThreads as for fn_v_SaveDayFile.
std::string fn_s_GetDayFileBytes(const std::string& sPath, const CExDayStatData& day, size_t nThreads = 1);
// A day file written from such bytes: creates the file at sPath itself
// (CKFile::mfn_b_OpenNewInPlace: for pending files only, which count once a
// save point's journal names them), writes the bytes and commits; the file
// removes itself when the write fails. Throws as fn_v_SaveDayFile.
void fn_v_WriteDayFileInPlace(const std::string& sPath, const std::string& sBytes);

// Reads the day file at sPath into day, which the caller has reset and
// initialised. The file's version word is g_dwReadProfileDatFileVer while the
// day is read (the previous value comes back afterwards). Throws CKException
// "failed in opening <path>", for a version above g_dwProfileDatFileVer or
// bytes left after the last field, or the archive's error for a short or damaged
// file (bad counts and string lengths are refused before anything is sized
// by them); day is then partly filled and owns everything it holds.
void fn_v_LoadDayFile(const std::string& sPath, CExDayStatData& day);

// The open-day state ("openday.dat"): the day file of a day that a later save
// adds to. For a day whose referring sites are not folded yet
// (m_bReferrerSitesOpen) the day goes on with the mark 0x4E45504F and the
// search visits of its sites (a count, then site key and int32 per site with
// search visits), so that the save that closes the day folds the sites once
// over all its pieces. A state without them (every state of earlier
// versions, and the day of a visit filter) is folded already. Throws as
// fn_v_SaveDayFile (nThreads too).
void fn_v_SaveOpenDayFile(const std::string& sPath, const CExDayStatData& day, size_t nThreads = 1);
// Reads either form of the open-day state; sets m_bReferrerSitesOpen and the
// sites' search visits for the unfolded one. Throws as fn_v_LoadDayFile
// (other bytes after the day are damage).
void fn_v_LoadOpenDayFile(const std::string& sPath, CExDayStatData& day);

// As fn_v_LoadDayFile for a day that is only to be added to a period: the
// path tree is read into path (day's own tree is left empty), which the
// caller adds with CPackedPathTree::mfn_v_AddTo. Throws as fn_v_LoadDayFile.
void fn_v_LoadDayFileForSum(const std::string& sPath, CExDayStatData& day, CPackedPathTree& path);
// The same for the bytes of the day file at sPath, read whole beforehand
// (sPath names them in messages); sBytes must not change meanwhile.
void fn_v_LoadDayBytesForSum(const std::string& sBytes, const std::string& sPath, CExDayStatData& day,
                             CPackedPathTree& path);

// The walk order of a table read from a day file follows the bucket count
// the table had before (a reset keeps it), so a day read into a record that
// held other days walks as it would in a record that held the days before
// it only if its tables start from the same counts. While a thread has set
// a sizer, its day reads ask it for each top-level table's count before the
// table is read (the table is empty then) and tell it the count after.
// Tables are numbered 0 to kDayFileTables - 1 in file order.
class IDayTableSizer {
public:
    static constexpr int kDayFileTables = 32;
    virtual unsigned int mfn_n_Before(int iTable) = 0;
    virtual void mfn_v_After(int iTable, unsigned int nBuckets) = 0;

protected:
    ~IDayTableSizer() = default;
};
// The calling thread's sizer (null: none).
void fn_v_SetDayTableSizer(IDayTableSizer* pSizer);
// The bucket count of table iTable of day (file order, as above).
unsigned int fn_n_GetDayTableSize(const CExDayStatData& day, int iTable);
