// Numbers as page and chart text without going through printf: the same
// characters printf gives in the "C" locale, written straight onto the end of
// a string.
#pragma once

#include <string>

// printf("%d") / ("%ld") / ("%lld").
void fn_v_AppendDec(std::string& out, long long n);
// printf("%.*f", nDecimals, d): the exact decimal value rounded to nDecimals
// places (ties to even, as printf), "-0.00" for a negative zero, "inf",
// "-inf", "nan" and "-nan" as printf writes them. nDecimals from 0 to 17.
void fn_v_AppendFixed(std::string& out, double d, int nDecimals);
