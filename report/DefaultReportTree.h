// The built-in report tree that every new profile starts with.
#pragma once

class CReportOption;

// Replaces the tree under root by the built-in one: 13 categories, 65 groups
// and 191 leaves, with their identifiers, English names and export flags;
// types, counts and sort fields are the identifiers' defaults (the counts
// read the program-wide settings now). Display names come from the current
// language. Building twice leaves one tree.
void fn_v_BuildDefaultReportTree(CReportOption& root);
