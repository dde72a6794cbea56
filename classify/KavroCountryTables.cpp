// The fixed country, world-region and Chinese province tables.
#include "classify/KavroCountry.h"

// The position in this table is the country's identifier, and that number is stored outside the
// program: in the city records of the location database and under "country" in the intranet
// options. Inserting, removing or sorting entries would therefore give saved data another meaning.
// The enumerators must agree with it too, as 44 does for both "China" and emCIDChina. The array
// size is fixed, so one entry too many does not compile, but one too few compiles and leaves an
// extra null at the end. mfn_v_BuildCCountryID2NameMap turns slots 0 to 241 into strings, so none
// of those may be null.
const char* const g_apcszCountryName[kCountryTableSlots] = {
    "Unknown",  // 0
    "Afghanistan",  // 1
    "Albania",  // 2
    "Algeria",  // 3
    "American Samoa",  // 4
    "Andorra",  // 5
    "Angola",  // 6
    "Anguilla",  // 7
    "Antarctica",  // 8
    "Antigua And Barbuda",  // 9
    "Argentina",  // 10
    "Armenia",  // 11
    "Aruba",  // 12
    "Australia",  // 13
    "Austria",  // 14
    "Azerbaijan",  // 15
    "Bahamas",  // 16
    "Bahrain",  // 17
    "Bangladesh",  // 18
    "Barbados",  // 19
    "Belarus",  // 20
    "Belgium",  // 21
    "Belize",  // 22
    "Benin",  // 23
    "Bermuda",  // 24
    "Bhutan",  // 25
    "Bolivia",  // 26
    "Bosnia And Herzegowina",  // 27
    "Botswana",  // 28
    "Bouvet Island",  // 29
    "Brazil",  // 30
    "British Indian Ocean Territory",  // 31
    "Brunei Darussalam",  // 32
    "Bulgaria",  // 33
    "Burkina Faso",  // 34
    "Burundi",  // 35
    "Cambodia",  // 36
    "Cameroon",  // 37
    "Canada",  // 38
    "Cape Verde",  // 39
    "Cayman Islands",  // 40
    "Central African Republic",  // 41
    "Chad",  // 42
    "Chile",  // 43
    "China",  // 44
    "Christmas Island",  // 45
    "Cocos (Keeling) Islands",  // 46
    "Colombia",  // 47
    "Comoros",  // 48
    "Congo",  // 49
    "Congo, The Democratic Republic Of The",  // 50
    "Cook Islands",  // 51
    "Costa Rica",  // 52
    "Cote D'ivoire",  // 53
    "Croatia",  // 54
    "Cuba",  // 55
    "Cyprus",  // 56
    "Czech Republic",  // 57
    "Denmark",  // 58
    "Djibouti",  // 59
    "Dominica",  // 60
    "Dominican Republic",  // 61
    "East Timor",  // 62
    "Ecuador",  // 63
    "Egypt",  // 64
    "El Salvador",  // 65
    "Equatorial Guinea",  // 66
    "Eritrea",  // 67
    "Estonia",  // 68
    "Ethiopia",  // 69
    "Falkland Islands (Malvinas)",  // 70
    "Faroe Islands",  // 71
    "Fiji",  // 72
    "Finland",  // 73
    "France",  // 74
    "French Guiana",  // 75
    "French Polynesia",  // 76
    "French Southern Territories",  // 77
    "Gabon",  // 78
    "Gambia",  // 79
    "Georgia",  // 80
    "Germany",  // 81
    "Ghana",  // 82
    "Gibraltar",  // 83
    "Greece",  // 84
    "Greenland",  // 85
    "Grenada",  // 86
    "Guadeloupe",  // 87
    "Guam",  // 88
    "Guatemala",  // 89
    "Guinea",  // 90
    "Guinea-bissau",  // 91
    "Guyana",  // 92
    "Haiti",  // 93
    "Heard Island And Mcdonald Islands",  // 94
    "Holy See (Vatican City State)",  // 95
    "Honduras",  // 96
    "Hong Kong",  // 97
    "Hungary",  // 98
    "Iceland",  // 99
    "India",  // 100
    "Indonesia",  // 101
    "Iran, Islamic Republic Of",  // 102
    "Iraq",  // 103
    "Ireland",  // 104
    "Israel",  // 105
    "Italy",  // 106
    "Jamaica",  // 107
    "Japan",  // 108
    "Jordan",  // 109
    "Kazakstan",  // 110
    "Kenya",  // 111
    "Kiribati",  // 112
    "Korea, Democratic People's Republic Of",  // 113
    "Korea, Republic Of",  // 114
    "Kuwait",  // 115
    "Kyrgyzstan",  // 116
    "Lao People's Democratic Republic",  // 117
    "Latvia",  // 118
    "Lebanon",  // 119
    "Lesotho",  // 120
    "Liberia",  // 121
    "Libyan Arab Jamahiriya",  // 122
    "Liechtenstein",  // 123
    "Lithuania",  // 124
    "Luxembourg",  // 125
    "Macau",  // 126
    "Macedonia, The Former Yugoslav Republic Of",  // 127
    "Madagascar",  // 128
    "Malawi",  // 129
    "Malaysia",  // 130
    "Maldives",  // 131
    "Mali",  // 132
    "Malta",  // 133
    "Marshall Islands",  // 134
    "Martinique",  // 135
    "Mauritania",  // 136
    "Mauritius",  // 137
    "Mayotte",  // 138
    "Mexico",  // 139
    "Micronesia, Federated States Of",  // 140
    "Moldova, Republic Of",  // 141
    "Monaco",  // 142
    "Mongolia",  // 143
    "Montserrat",  // 144
    "Morocco",  // 145
    "Mozambique",  // 146
    "Myanmar",  // 147
    "Namibia",  // 148
    "Nauru",  // 149
    "Nepal",  // 150
    "Netherlands",  // 151
    "Netherlands Antilles",  // 152
    "New Caledonia",  // 153
    "New Zealand",  // 154
    "Nicaragua",  // 155
    "Niger",  // 156
    "Nigeria",  // 157
    "Niue",  // 158
    "Norfolk Island",  // 159
    "Northern Mariana Islands",  // 160
    "Norway",  // 161
    "Oman",  // 162
    "Pakistan",  // 163
    "Palau",  // 164
    "Palestinian Territory, Occupied",  // 165
    "Panama",  // 166
    "Papua New Guinea",  // 167
    "Paraguay",  // 168
    "Peru",  // 169
    "Philippines",  // 170
    "Pitcairn",  // 171
    "Poland",  // 172
    "Portugal",  // 173
    "Puerto Rico",  // 174
    "Qatar",  // 175
    "Reunion",  // 176
    "Romania",  // 177
    "Russian Federation",  // 178
    "Rwanda",  // 179
    "Saint Helena",  // 180
    "Saint Kitts And Nevis",  // 181
    "Saint Lucia",  // 182
    "Saint Pierre And Miquelon",  // 183
    "Saint Vincent And The Grenadines",  // 184
    "Samoa",  // 185
    "San Marino",  // 186
    "Sao Tome And Principe",  // 187
    "Saudi Arabia",  // 188
    "Senegal",  // 189
    "Seychelles",  // 190
    "Sierra Leone",  // 191
    "Singapore",  // 192
    "Slovakia",  // 193
    "Slovenia",  // 194
    "Solomon Islands",  // 195
    "Somalia",  // 196
    "South Africa",  // 197
    "South Georgia And The South Sandwich Islands",  // 198
    "Spain",  // 199
    "Sri Lanka",  // 200
    "Sudan",  // 201
    "Suriname",  // 202
    "Svalbard And Jan Mayen",  // 203
    "Swaziland",  // 204
    "Sweden",  // 205
    "Switzerland",  // 206
    "Syrian Arab Republic",  // 207
    "Taiwan",  // 208
    "Tajikistan",  // 209
    "Tanzania, United Republic Of",  // 210
    "Thailand",  // 211
    "Togo",  // 212
    "Tokelau",  // 213
    "Tonga",  // 214
    "Trinidad And Tobago",  // 215
    "Tunisia",  // 216
    "Turkey",  // 217
    "Turkmenistan",  // 218
    "Turks And Caicos Islands",  // 219
    "Tuvalu",  // 220
    "Uganda",  // 221
    "Ukraine",  // 222
    "United Arab Emirates",  // 223
    "United Kingdom",  // 224
    "United States",  // 225
    "United States Minor Outlying Islands",  // 226
    "Uruguay",  // 227
    "Uzbekistan",  // 228
    "Vanuatu",  // 229
    "Venezuela",  // 230
    "Viet Nam",  // 231
    "Virgin Islands, British",  // 232
    "Virgin Islands, U.s.",  // 233
    "Wallis And Futuna",  // 234
    "Western Sahara",  // 235
    "Yemen",  // 236
    "Yugoslavia",  // 237
    "Zambia",  // 238
    "Zaire",  // 239
    "Zimbabwe",  // 240
    "Europe",  // 241
    "Asia/Pacific Region",  // 242
    nullptr,
};

// Slot i must describe the same country as slot i of the name table: 81 is "DE" here and "Germany"
// there. The codes become the keys of m_mapCountryA2ToID, which has two consequences. They must
// stay unique, since a repeated code would silently take the identifier of its later slot. They
// must also be matched in upper case, because the string keys compare exactly and "de" would find
// nothing. The placeholder "--" becomes a key as well, giving 0. "EU" is the last code entered;
// "AP" in slot 242 lies beyond the builder's loop and has no key.
const char* const g_apcszCountryA2Name[kCountryTableSlots] = {
    "--",  // 0
    "AF",  // 1
    "AL",  // 2
    "DZ",  // 3
    "AS",  // 4
    "AD",  // 5
    "AO",  // 6
    "AI",  // 7
    "AQ",  // 8
    "AG",  // 9
    "AR",  // 10
    "AM",  // 11
    "AW",  // 12
    "AU",  // 13
    "AT",  // 14
    "AZ",  // 15
    "BS",  // 16
    "BH",  // 17
    "BD",  // 18
    "BB",  // 19
    "BY",  // 20
    "BE",  // 21
    "BZ",  // 22
    "BJ",  // 23
    "BM",  // 24
    "BT",  // 25
    "BO",  // 26
    "BA",  // 27
    "BW",  // 28
    "BV",  // 29
    "BR",  // 30
    "IO",  // 31
    "BN",  // 32
    "BG",  // 33
    "BF",  // 34
    "BI",  // 35
    "KH",  // 36
    "CM",  // 37
    "CA",  // 38
    "CV",  // 39
    "KY",  // 40
    "CF",  // 41
    "TD",  // 42
    "CL",  // 43
    "CN",  // 44
    "CX",  // 45
    "CC",  // 46
    "CO",  // 47
    "KM",  // 48
    "CG",  // 49
    "CD",  // 50
    "CK",  // 51
    "CR",  // 52
    "CI",  // 53
    "HR",  // 54
    "CU",  // 55
    "CY",  // 56
    "CZ",  // 57
    "DK",  // 58
    "DJ",  // 59
    "DM",  // 60
    "DO",  // 61
    "TP",  // 62
    "EC",  // 63
    "EG",  // 64
    "SV",  // 65
    "GQ",  // 66
    "ER",  // 67
    "EE",  // 68
    "ET",  // 69
    "FK",  // 70
    "FO",  // 71
    "FJ",  // 72
    "FI",  // 73
    "FR",  // 74
    "GF",  // 75
    "PF",  // 76
    "TF",  // 77
    "GA",  // 78
    "GM",  // 79
    "GE",  // 80
    "DE",  // 81
    "GH",  // 82
    "GI",  // 83
    "GR",  // 84
    "GL",  // 85
    "GD",  // 86
    "GP",  // 87
    "GU",  // 88
    "GT",  // 89
    "GN",  // 90
    "GW",  // 91
    "GY",  // 92
    "HT",  // 93
    "HM",  // 94
    "VA",  // 95
    "HN",  // 96
    "HK",  // 97
    "HU",  // 98
    "IS",  // 99
    "IN",  // 100
    "ID",  // 101
    "IR",  // 102
    "IQ",  // 103
    "IE",  // 104
    "IL",  // 105
    "IT",  // 106
    "JM",  // 107
    "JP",  // 108
    "JO",  // 109
    "KZ",  // 110
    "KE",  // 111
    "KI",  // 112
    "KP",  // 113
    "KR",  // 114
    "KW",  // 115
    "KG",  // 116
    "LA",  // 117
    "LV",  // 118
    "LB",  // 119
    "LS",  // 120
    "LR",  // 121
    "LY",  // 122
    "LI",  // 123
    "LT",  // 124
    "LU",  // 125
    "MO",  // 126
    "MK",  // 127
    "MG",  // 128
    "MW",  // 129
    "MY",  // 130
    "MV",  // 131
    "ML",  // 132
    "MT",  // 133
    "MH",  // 134
    "MQ",  // 135
    "MR",  // 136
    "MU",  // 137
    "YT",  // 138
    "MX",  // 139
    "FM",  // 140
    "MD",  // 141
    "MC",  // 142
    "MN",  // 143
    "MS",  // 144
    "MA",  // 145
    "MZ",  // 146
    "MM",  // 147
    "NA",  // 148
    "NR",  // 149
    "NP",  // 150
    "NL",  // 151
    "AN",  // 152
    "NC",  // 153
    "NZ",  // 154
    "NI",  // 155
    "NE",  // 156
    "NG",  // 157
    "NU",  // 158
    "NF",  // 159
    "MP",  // 160
    "NO",  // 161
    "OM",  // 162
    "PK",  // 163
    "PW",  // 164
    "PS",  // 165
    "PA",  // 166
    "PG",  // 167
    "PY",  // 168
    "PE",  // 169
    "PH",  // 170
    "PN",  // 171
    "PL",  // 172
    "PT",  // 173
    "PR",  // 174
    "QA",  // 175
    "RE",  // 176
    "RO",  // 177
    "RU",  // 178
    "RW",  // 179
    "SH",  // 180
    "KN",  // 181
    "LC",  // 182
    "PM",  // 183
    "VC",  // 184
    "WS",  // 185
    "SM",  // 186
    "ST",  // 187
    "SA",  // 188
    "SN",  // 189
    "SC",  // 190
    "SL",  // 191
    "SG",  // 192
    "SK",  // 193
    "SI",  // 194
    "SB",  // 195
    "SO",  // 196
    "ZA",  // 197
    "GS",  // 198
    "ES",  // 199
    "LK",  // 200
    "SD",  // 201
    "SR",  // 202
    "SJ",  // 203
    "SZ",  // 204
    "SE",  // 205
    "CH",  // 206
    "SY",  // 207
    "TW",  // 208
    "TJ",  // 209
    "TZ",  // 210
    "TH",  // 211
    "TG",  // 212
    "TK",  // 213
    "TO",  // 214
    "TT",  // 215
    "TN",  // 216
    "TR",  // 217
    "TM",  // 218
    "TC",  // 219
    "TV",  // 220
    "UG",  // 221
    "UA",  // 222
    "AE",  // 223
    "GB",  // 224
    "US",  // 225
    "UM",  // 226
    "UY",  // 227
    "UZ",  // 228
    "VU",  // 229
    "VE",  // 230
    "VN",  // 231
    "VG",  // 232
    "VI",  // 233
    "WF",  // 234
    "EH",  // 235
    "YE",  // 236
    "YU",  // 237
    "ZM",  // 238
    "ZR",  // 239
    "ZW",  // 240
    "EU",  // 241
    "AP",  // 242
    nullptr,
};

// Parallel to the two tables above, slot by slot. The two-letter code cannot be had by cutting
// this one short: "AUT" (14, Austria) would give "AU", which is Australia, and "AND" (5, Andorra)
// would give "AN", which is Netherlands Antilles. A change to a country therefore has to be made
// in all three tables. None of the map builders reads this table, so finding an identifier from a
// three-letter code takes a scan, which can stop at the closing null.
const char* const g_apcszCountryA3Name[kCountryTableSlots] = {
    "---",  // 0
    "AFG",  // 1
    "ALB",  // 2
    "DZA",  // 3
    "ASM",  // 4
    "AND",  // 5
    "AGO",  // 6
    "AIA",  // 7
    "ATA",  // 8
    "ATG",  // 9
    "ARG",  // 10
    "ARM",  // 11
    "ABW",  // 12
    "AUS",  // 13
    "AUT",  // 14
    "AZE",  // 15
    "BHS",  // 16
    "BHR",  // 17
    "BGD",  // 18
    "BRB",  // 19
    "BLR",  // 20
    "BEL",  // 21
    "BLZ",  // 22
    "BEN",  // 23
    "BMU",  // 24
    "BTN",  // 25
    "BOL",  // 26
    "BIH",  // 27
    "BWA",  // 28
    "BVT",  // 29
    "BRA",  // 30
    "IOT",  // 31
    "BRN",  // 32
    "BGR",  // 33
    "BFA",  // 34
    "BDI",  // 35
    "KHM",  // 36
    "CMR",  // 37
    "CAN",  // 38
    "CPV",  // 39
    "CYM",  // 40
    "CAF",  // 41
    "TCD",  // 42
    "CHL",  // 43
    "CHN",  // 44
    "CXR",  // 45
    "CCK",  // 46
    "COL",  // 47
    "COM",  // 48
    "COG",  // 49
    "COD",  // 50
    "COK",  // 51
    "CRI",  // 52
    "CIV",  // 53
    "HRV",  // 54
    "CUB",  // 55
    "CYP",  // 56
    "CZE",  // 57
    "DNK",  // 58
    "DJI",  // 59
    "DMA",  // 60
    "DOM",  // 61
    "TMP",  // 62
    "ECU",  // 63
    "EGY",  // 64
    "SLV",  // 65
    "GNQ",  // 66
    "ERI",  // 67
    "EST",  // 68
    "ETH",  // 69
    "FLK",  // 70
    "FRO",  // 71
    "FJI",  // 72
    "FIN",  // 73
    "FRA",  // 74
    "GUF",  // 75
    "PYF",  // 76
    "ATF",  // 77
    "GAB",  // 78
    "GMB",  // 79
    "GEO",  // 80
    "DEU",  // 81
    "GHA",  // 82
    "GIB",  // 83
    "GRC",  // 84
    "GRL",  // 85
    "GRD",  // 86
    "GLP",  // 87
    "GUM",  // 88
    "GTM",  // 89
    "GIN",  // 90
    "GNB",  // 91
    "GUY",  // 92
    "HTI",  // 93
    "HMD",  // 94
    "VAT",  // 95
    "HND",  // 96
    "HKG",  // 97
    "HUN",  // 98
    "ISL",  // 99
    "IND",  // 100
    "IDN",  // 101
    "IRN",  // 102
    "IRQ",  // 103
    "IRL",  // 104
    "ISR",  // 105
    "ITA",  // 106
    "JAM",  // 107
    "JPN",  // 108
    "JOR",  // 109
    "KAZ",  // 110
    "KEN",  // 111
    "KIR",  // 112
    "PRK",  // 113
    "KOR",  // 114
    "KWT",  // 115
    "KGZ",  // 116
    "LAO",  // 117
    "LVA",  // 118
    "LBN",  // 119
    "LSO",  // 120
    "LBR",  // 121
    "LBY",  // 122
    "LIE",  // 123
    "LTU",  // 124
    "LUX",  // 125
    "MAC",  // 126
    "MKD",  // 127
    "MDG",  // 128
    "MWI",  // 129
    "MYS",  // 130
    "MDV",  // 131
    "MLI",  // 132
    "MLT",  // 133
    "MHL",  // 134
    "MTQ",  // 135
    "MRT",  // 136
    "MUS",  // 137
    "MYT",  // 138
    "MEX",  // 139
    "FSM",  // 140
    "MDA",  // 141
    "MCO",  // 142
    "MNG",  // 143
    "MSR",  // 144
    "MAR",  // 145
    "MOZ",  // 146
    "MMR",  // 147
    "NAM",  // 148
    "NRU",  // 149
    "NPL",  // 150
    "NLD",  // 151
    "ANT",  // 152
    "NCL",  // 153
    "NZL",  // 154
    "NIC",  // 155
    "NER",  // 156
    "NGA",  // 157
    "NIU",  // 158
    "NFK",  // 159
    "MNP",  // 160
    "NOR",  // 161
    "OMN",  // 162
    "PAK",  // 163
    "PLW",  // 164
    "PSE",  // 165
    "PAN",  // 166
    "PNG",  // 167
    "PRY",  // 168
    "PER",  // 169
    "PHL",  // 170
    "PCN",  // 171
    "POL",  // 172
    "PRT",  // 173
    "PRI",  // 174
    "QAT",  // 175
    "REU",  // 176
    "ROU",  // 177
    "RUS",  // 178
    "RWA",  // 179
    "SHN",  // 180
    "KNA",  // 181
    "LCA",  // 182
    "SPM",  // 183
    "VCT",  // 184
    "WSM",  // 185
    "SMR",  // 186
    "STP",  // 187
    "SAU",  // 188
    "SEN",  // 189
    "SYC",  // 190
    "SLE",  // 191
    "SGP",  // 192
    "SVK",  // 193
    "SVN",  // 194
    "SLB",  // 195
    "SOM",  // 196
    "ZAF",  // 197
    "SGS",  // 198
    "ESP",  // 199
    "LKA",  // 200
    "SDN",  // 201
    "SUR",  // 202
    "SJM",  // 203
    "SWZ",  // 204
    "SWE",  // 205
    "CHE",  // 206
    "SYR",  // 207
    "TWN",  // 208
    "TJK",  // 209
    "TZA",  // 210
    "THA",  // 211
    "TGO",  // 212
    "TKL",  // 213
    "TON",  // 214
    "TTO",  // 215
    "TUN",  // 216
    "TUR",  // 217
    "TKM",  // 218
    "TCA",  // 219
    "TUV",  // 220
    "UGA",  // 221
    "UKR",  // 222
    "ARE",  // 223
    "GBR",  // 224
    "USA",  // 225
    "UMI",  // 226
    "URY",  // 227
    "UZB",  // 228
    "VUT",  // 229
    "VEN",  // 230
    "VNM",  // 231
    "VGB",  // 232
    "VIR",  // 233
    "WLF",  // 234
    "ESH",  // 235
    "YEM",  // 236
    "YUG",  // 237
    "ZMB",  // 238
    "ZRE",  // 239
    "ZWE",  // 240
    "EUR",  // 241
    "APR",  // 242
    nullptr,
};

// Indexed by region identifier less 1000, so emRIDAsia (1005) is slot 5, "Asia". The order must
// match both ERegionID and g_apRegionCountryData. Unlike the country tables this one has no
// closing null: its nine slots are all names, and a loop over it has to be bounded by
// kRegionCount. Slot 0 serves emRIDUnknown, a value the country-to-region map never holds, because
// its builder starts at index 1.
const char* const g_apcszRegionName[kRegionCount] = {
    "Unknown", "North America", "Central America", "South America", "Africa",
    "Asia",    "West Europe",   "East Europe",     "Oceania",
};

namespace {

// Canada and the United States; Mexico (139) is in the next list. The closing 0 is what stops the
// builder, which has no count to go by, so a list without it would be read past its end. Zero can
// serve as the end mark because identifier 0 is the unknown country and belongs to no region.
// Bermuda (24) and Greenland (85) are in none of the lists, so code that looks up a region must be
// ready for a country without one.
const int32_t gs_aRegion1[] = {38, 225, 0};
// Two ascending runs: the Caribbean island states from 9 to 215, then the mainland from Belize
// (22) to Panama (166), Mexico included. The region thus covers more than its name says. Island
// territories such as Aruba (12), the Cayman Islands (40) and Puerto Rico (174) are not members
// and have no region. The order has no effect on the map, so a new member can go anywhere before
// the 0.
const int32_t gs_aRegion2[] = {9,   16,  19, 55, 60, 61, 86, 93,  107, 181, 182,
                               184, 215, 22, 52, 65, 89, 96, 139, 155, 166, 0};
// The twelve sovereign states of the continent, from Argentina (10) to Venezuela (230), Guyana
// (92) and Suriname (202) among them. French Guiana (75) and the Falkland Islands (70) are not
// listed here or under another region, so the map has no entry for them. A member such as Brazil
// (30) is entered as 1003, emRIDSouthAmerica.
const int32_t gs_aRegion3[] = {10, 26, 30, 43, 47, 63, 92, 168, 169, 202, 227, 230, 0};
// Three runs, roughly by geography: the north and the Horn from Algeria (3) to Tunisia (216), the
// west, centre and east from Benin (23) to Zaire (239), and the south with its islands from Angola
// (6) to Zimbabwe (240). The numbers do not ascend over the whole list, and 53 stands out of order
// even within its run, so membership can be tested by a scan or through the map, but not by a
// binary search.
const int32_t gs_aRegion4[] = {3,   42,  59,  64,  67, 69, 122, 132, 136, 145, 156, 196, 201, 216, 23,  34,  35,  37,
                               39,  41,  49,  66,  78, 79, 82,  90,  91,  53,  111, 121, 157, 179, 187, 189, 190, 191,
                               210, 212, 221, 239, 6,  28, 48,  120, 128, 129, 137, 146, 148, 197, 204, 238, 240, 0};
// Grouped by part of the continent: the south from Bangladesh (18) to Sri Lanka (200), the east
// from 44 to 114, the south-east from Brunei (32) to Viet Nam (231), Mongolia (143) with the
// central republics to Uzbekistan (228), and the west from Afghanistan (1) to Yemen (236). Turkey
// (217) counts as Asia here, while Cyprus (56) is in the West Europe list. The collective entry
// 242, "Asia/Pacific Region", is not a member and has no region.
const int32_t gs_aRegion5[] = {18,  25,  100, 131, 150, 163, 200, 44,  208, 108, 113, 114, 32,  36, 101,
                               117, 130, 147, 170, 192, 211, 231, 143, 110, 116, 209, 218, 228, 1,  17,
                               102, 103, 109, 115, 119, 162, 175, 188, 207, 217, 223, 236, 0};
// Runs from the Nordic states (58 to 205) through Ireland and the United Kingdom, France and its
// small neighbours, the Low Countries, Iberia and the Mediterranean to the German-speaking group
// that ends with Switzerland (206). Germany (81) is here, so the map gives it 1006. The collective
// entry "Europe" (241) is in neither European list, since it could not be assigned to one of the
// two.
const int32_t gs_aRegion6[] = {58,  73,  99, 161, 205, 104, 224, 5,  74, 142, 21,  125, 151,
                               173, 199, 56, 84,  106, 133, 186, 95, 14, 81,  123, 206, 0};
// Central Europe and the Balkans come first (2 to 237), then Belarus, the Baltic states, Moldova,
// Russia and Ukraine (20 to 222), and last Armenia, Azerbaijan and Georgia (11, 15, 80). A country
// has one region as a whole: an address in the far east of Russia (178) still counts as 1007, East
// Europe. The Central Asian republics are in the Asia list.
const int32_t gs_aRegion7[] = {2,  27, 33,  54,  57,  98,  127, 172, 177, 193, 194, 237,
                               20, 68, 118, 124, 141, 178, 222, 11,  15,  80,  0};
// Starts with Australia (13, emCIDAustralia), which the map therefore gives as 1008, emRIDOceania.
// Pacific territories such as Guam (88) and French Polynesia (76) are in no list; adding one here,
// before the 0, is enough to give it this region at the next build of the map.
const int32_t gs_aRegion8[] = {13, 72, 112, 134, 140, 149, 154, 164, 167, 195, 214, 220, 229, 235, 0};

}  // namespace

// The slot decides the region number: 81 stands in gs_aRegion6, which is slot 6, so the builder
// stores 1006, emRIDWestEurope, for Germany. Swapping two slots would move all their countries to
// the other region. Slot 0 is null because the unknown region has no members, and a reader has to
// test for that before following the pointer. The eight lists share no country; with a repeated
// one the later list would win, as the builder overwrites. A further region needs a higher
// kRegionCount, a name in the same slot and an ERegionID value.
const int32_t* const g_apRegionCountryData[kRegionCount] = {
    nullptr, gs_aRegion1, gs_aRegion2, gs_aRegion3, gs_aRegion4, gs_aRegion5, gs_aRegion6, gs_aRegion7, gs_aRegion8,
};

// Chinese names are GB2312 text.
const char* const g_apcszChinaStateName[kChinaStateSlots][2] = {
    {"\xb1\xb1\xbe\xa9", "Beijing"},  // Beijing
    {"\xba\xda\xc1\xfa\xbd\xad", "Heilongjiang"},  // Heilongjiang
    {"\xc4\xda\xc3\xc9\xb9\xc5", "Nei Mongol"},  // Nei Mongol
    {"\xcc\xec\xbd\xf2", "Tianjin"},  // Tianjin
    {"\xc9\xcf\xba\xa3", "Shanghai"},  // Shanghai
    {"\xd6\xd8\xc7\xec", "Chongqing"},  // Chongqing
    {"\xbc\xaa\xc1\xd6", "Jilin"},  // Jilin
    {"\xc1\xc9\xc4\xfe", "Liaoning"},  // Liaoning
    {"\xba\xd3\xb1\xb1", "Hebei"},  // Hebei
    {"\xba\xd3\xc4\xcf", "Henan"},  // Henan
    {"\xba\xfe\xb1\xb1", "Hubei"},  // Hubei
    {"\xc9\xc2\xce\xf7", "Shaanxi"},  // Shaanxi
    {"\xc9\xbd\xce\xf7", "Shanxi"},  // Shanxi
    {"\xb9\xe3\xb6\xab", "Guangdong"},  // Guangdong
    {"\xb9\xe3\xce\xf7", "Guangxi"},  // Guangxi
    {"\xb0\xb2\xbb\xd5", "Anhui"},  // Anhui
    {"\xc9\xbd\xb6\xab", "Shandong"},  // Shandong
    {"\xd5\xe3\xbd\xad", "Zhejiang"},  // Zhejiang
    {"\xbd\xad\xcb\xd5", "Jiangsu"},  // Jiangsu
    {"\xb8\xa3\xbd\xa8", "Fujian"},  // Fujian
    {"\xbd\xad\xce\xf7", "Jiangxi"},  // Jiangxi
    {"\xd4\xc6\xc4\xcf", "Yunnan"},  // Yunnan
    {"\xb9\xf3\xd6\xdd", "Guizhou"},  // Guizhou
    {"\xcb\xc4\xb4\xa8", "Sichuan"},  // Sichuan
    {"\xb8\xca\xcb\xe0", "Gansu"},  // Gansu
    {"\xd0\xc2\xbd\xae", "Sinkiang"},  // Sinkiang
    {"\xce\xf7\xb2\xd8", "Tibet"},  // Tibet
    {"\xc7\xe0\xba\xa3", "Qinghai"},  // Qinghai
    {"\xba\xfe\xc4\xcf", "Hunan"},  // Hunan
    {"\xba\xa3\xc4\xcf", "Hainan"},  // Hainan
    {"\xc4\xfe\xcf\xc4", "Ningxia"},  // Ningxia
    {nullptr, nullptr},
};
