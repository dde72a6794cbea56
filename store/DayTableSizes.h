// The bucket counts of a day's tables. A table keeps its bucket count when it
// is emptied, and the walk order of what it holds next (the order of the day
// file and of equal counts in the day trim) follows from that count and the
// calls it receives. A live day that alternates between two data objects
// gets, before it starts, the bucket counts the one object of a run on one
// thread would have: the larger of its own and those of the day before.
//
// The derived tables are filled only by the close of a day (the derived-table
// step and the merge of a stored day), never by the record loop. A day
// closed without a stored day to merge grows nothing else, so its close can
// run beside the next day's records: the next day's object takes the
// bucket counts of the other tables at once, and those of its derived tables
// when its own close begins (from the object that closed the day before,
// whose close is done by then), while they are still empty.
#pragma once

class CWebReportData;

// Grows every keyed table of dst (the day tables, the derived tables, the
// visit-path root and the per-day period tables) whose bucket count is below
// that of the same table of src, up to it. Meant for an emptied dst: growing
// a table that holds entries reorders them.
void fn_v_RaiseTableSizes(CWebReportData& dst, const CWebReportData& src);
// The same for the derived tables alone (search keywords and phrases, agent
// names, domains, providers, departments, networks, unique visitors).
void fn_v_RaiseDerivedTableSizes(CWebReportData& dst, const CWebReportData& src);
