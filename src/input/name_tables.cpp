/*
 * Translates atom and residue names into integer types and back again. Forward lookups go through
 * hash maps, each built from the constant tables on first use; reverse lookups read the tables
 * themselves, because several names can share a number and the first one listed is the answer. The
 * get_ functions wrap the find_ functions and add a message for an unknown name, but still return
 * unknown_index, so the caller decides what becomes of the record.
 */
#include "input/name_tables.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <unordered_map>

namespace kavo {

namespace {

// Name tables in lookup order; every name appears once, so a map gives the
// same answers as a search from the top.
struct NameIndex {
    // Points at string literals, which live as long as the program, so the maps below can use the
    // views as keys without copying the text.
    std::string_view name;
    int index;
};
// Each number is stated beside its name, so a row's place does not set its value: H holds 551, the
// number of HN, and 329 belongs to no name. Names compare byte by byte, which keeps CL (151) apart
// from Cl (196). Where names share a number, atom_type_name returns the upper row, so order
// matters: H stands before HN for 551, and H1 before 1H for 330.
inline constexpr NameIndex atom_names[] = {
    {"C", 1},       {"C1", 2},      {"C1'", 3},     {"C1'A", 4},    {"C1'C", 5},    {"C1'N", 6},
    {"C10", 7},     {"C11", 8},     {"C12", 9},     {"C13", 10},    {"C14", 11},    {"C15", 12},
    {"C16", 13},    {"C17", 14},    {"C18", 15},    {"C19", 16},    {"C1A", 17},    {"C1B", 18},
    {"C1C", 19},    {"C1D", 20},    {"C1M", 21},    {"C2", 22},     {"C2'", 23},    {"C2'A", 24},
    {"C2'C", 25},   {"C2'N", 26},   {"C20", 27},    {"C21", 28},    {"C210", 29},   {"C211", 30},
    {"C212", 31},   {"C213", 32},   {"C214", 33},   {"C215", 34},   {"C216", 35},   {"C22", 36},
    {"C23", 37},    {"C24", 38},    {"C25", 39},    {"C26", 40},    {"C27", 41},    {"C28", 42},
    {"C29", 43},    {"C2A", 44},    {"C2B", 45},    {"C2C", 46},    {"C2D", 47},    {"C2N", 48},
    {"C3", 49},     {"C3'", 50},    {"C3'A", 51},   {"C3'C", 52},   {"C3'N", 53},   {"C30", 54},
    {"C31", 55},    {"C310", 56},   {"C311", 57},   {"C312", 58},   {"C313", 59},   {"C314", 60},
    {"C315", 61},   {"C316", 62},   {"C32", 63},    {"C33", 64},    {"C34", 65},    {"C35", 66},
    {"C36", 67},    {"C37", 68},    {"C38", 69},    {"C39", 70},    {"C3A", 71},    {"C3B", 72},
    {"C3C", 73},    {"C3D", 74},    {"C3N", 75},    {"C4", 76},     {"C4'", 77},    {"C4'A", 78},
    {"C4'C", 79},   {"C4'N", 80},   {"C40", 81},    {"C41", 82},    {"C42", 83},    {"C43", 84},
    {"C44", 85},    {"C45", 86},    {"C46", 87},    {"C4A", 88},    {"C4B", 89},    {"C4C", 90},
    {"C4D", 91},    {"C4N", 92},    {"C5", 93},     {"C5'", 94},    {"C5'A", 95},   {"C5'C", 96},
    {"C5'N", 97},   {"C5A", 98},    {"C5C", 99},    {"C5M", 100},   {"C5N", 101},   {"C6", 102},
    {"C6A", 103},   {"C6C", 104},   {"C6N", 105},   {"C7", 106},    {"C7M", 107},   {"C7N", 108},
    {"C8", 109},    {"C8A", 110},   {"C8M", 111},   {"C9", 112},    {"C9A", 113},   {"CA", 114},
    {"CAA", 115},   {"CAB", 116},   {"CAC", 117},   {"CAD", 118},   {"CAL", 119},   {"CAY", 120},
    {"CB", 121},    {"CB1", 122},   {"CB2", 123},   {"CBA", 124},   {"CBB", 125},   {"CBC", 126},
    {"CBD", 127},   {"CC", 128},    {"CD", 129},    {"CD1", 130},   {"CD2", 131},   {"CE", 132},
    {"CE1", 133},   {"CE2", 134},   {"CE3", 135},   {"CED", 136},   {"CF", 137},    {"CF3", 138},
    {"CG", 139},    {"CG1", 140},   {"CG2", 141},   {"CG3", 142},   {"CGA", 143},   {"CGD", 144},
    {"CH2", 145},   {"CH3", 146},   {"CHA", 147},   {"CHB", 148},   {"CHC", 149},   {"CHD", 150},
    {"CL", 151},    {"CL1", 152},   {"CLP", 153},   {"CM", 154},    {"CM1", 155},   {"CM10", 156},
    {"CM2", 157},   {"CM3", 158},   {"CM4", 159},   {"CM5", 160},   {"CM6", 161},   {"CM7", 162},
    {"CM8", 163},   {"CM9", 164},   {"CMA", 165},   {"CMB", 166},   {"CMC", 167},   {"CMD", 168},
    {"CP1", 169},   {"CP10", 170},  {"CP11", 171},  {"CP12", 172},  {"CP13", 173},  {"CP14", 174},
    {"CP15", 175},  {"CP16", 176},  {"CP17", 177},  {"CP18", 178},  {"CP19", 179},  {"CP2", 180},
    {"CP20", 181},  {"CP3", 182},   {"CP4", 183},   {"CP5", 184},   {"CP6", 185},   {"CP7", 186},
    {"CP8", 187},   {"CP9", 188},   {"CR", 189},    {"CRP", 190},   {"CT", 191},    {"CY", 192},
    {"CZ", 193},    {"CZ2", 194},   {"CZ3", 195},   {"Cl", 196},    {"FC1", 197},   {"FC2", 198},
    {"FC3", 199},   {"N1C", 200},   {"N3C", 201},   {"N4C", 202},   {"NC", 203},    {"O2'C", 204},
    {"O2C", 205},   {"O3'C", 206},  {"O4'C", 207},  {"O5'C", 208},  {"1NE2", 209},  {"1ZN", 210},
    {"N", 211},     {"N1", 212},    {"N10", 213},   {"N1A", 214},   {"N1N", 215},   {"N2", 216},
    {"N3", 217},    {"N3A", 218},   {"N4", 219},    {"N5", 220},    {"N6", 221},    {"N6A", 222},
    {"N7", 223},    {"N7A", 224},   {"N7N", 225},   {"N9", 226},    {"N9A", 227},   {"NA", 228},
    {"NB", 229},    {"ND", 230},    {"ND1", 231},   {"ND2", 232},   {"NE", 233},    {"NE1", 234},
    {"NE2", 235},   {"NH1", 236},   {"NH2", 237},   {"NL", 238},    {"NR", 239},    {"NT", 240},
    {"NZ", 241},    {"NZ1", 242},   {"Na", 243},    {"O1PN", 244},  {"O2'N", 245},  {"O2PN", 246},
    {"O3'N", 247},  {"O4'N", 248},  {"O5'N", 249},  {"O7N", 250},   {"PN", 251},    {"ZN", 252},
    {"O", 253},     {"O1", 254},    {"O10", 255},   {"O11", 256},   {"O12", 257},   {"O13", 258},
    {"O14", 259},   {"O1A", 260},   {"O1B", 261},   {"O1D", 262},   {"O1P", 263},   {"O1PA", 264},
    {"O2", 265},    {"O2'", 266},   {"O2'A", 267},  {"O21", 268},   {"O22", 269},   {"O2A", 270},
    {"O2D", 271},   {"O2P", 272},   {"O2PA", 273},  {"O3", 274},    {"O3'", 275},   {"O3'A", 276},
    {"O31", 277},   {"O32", 278},   {"O3P", 279},   {"O4", 280},    {"O4'", 281},   {"O4'A", 282},
    {"O5", 283},    {"O5'", 284},   {"O5'A", 285},  {"O6", 286},    {"O7", 287},    {"O8", 288},
    {"O9", 289},    {"OBB", 290},   {"OBD", 291},   {"OD1", 292},   {"OD2", 293},   {"OE1", 294},
    {"OE2", 295},   {"OF", 296},    {"OF1", 297},   {"OF2", 298},   {"OF3", 299},   {"OG", 300},
    {"OG1", 301},   {"OG2", 302},   {"OG3", 303},   {"OH", 304},    {"OH1", 305},   {"OH2", 306},
    {"OH3", 307},   {"OL", 308},    {"OM", 309},    {"OR", 310},    {"OS1", 311},   {"OS2", 312},
    {"OS3", 313},   {"OS4", 314},   {"OY", 315},    {"SOD", 316},   {"S", 317},     {"S2", 318},
    {"S3", 319},    {"SD", 320},    {"SG", 321},    {"FE", 322},    {"MG", 323},    {"P", 324},
    {"P1", 325},    {"PA", 326},    {"PF", 327},    {"YB", 328},    {"H", 551},     {"H1", 330},
    {"H1'", 331},   {"H10", 332},   {"H101", 333},  {"H102", 334},  {"H10R", 335},  {"H10S", 336},
    {"H10X", 337},  {"H10Y", 338},  {"H11", 339},   {"H111", 340},  {"H112", 341},  {"H113", 342},
    {"H11A", 343},  {"H11B", 344},  {"H11R", 345},  {"H11S", 346},  {"H11X", 347},  {"H11Y", 348},
    {"H12", 349},   {"H121", 350},  {"H122", 351},  {"H123", 352},  {"H12A", 353},  {"H12B", 354},
    {"H12R", 355},  {"H12S", 356},  {"H12T", 357},  {"H12X", 358},  {"H12Y", 359},  {"H12Z", 360},
    {"H13", 361},   {"H13A", 362},  {"H13B", 363},  {"H13C", 364},  {"H13R", 365},  {"H13S", 366},
    {"H13X", 367},  {"H13Y", 368},  {"H14A", 369},  {"H14B", 370},  {"H14C", 371},  {"H14R", 372},
    {"H14S", 373},  {"H14T", 374},  {"H14X", 375},  {"H14Y", 376},  {"H14Z", 377},  {"H15A", 378},
    {"H15B", 379},  {"H15C", 380},  {"H15R", 381},  {"H15S", 382},  {"H15X", 383},  {"H15Y", 384},
    {"H16R", 385},  {"H16S", 386},  {"H16T", 387},  {"H16X", 388},  {"H16Y", 389},  {"H16Z", 390},
    {"H2", 391},    {"H2'", 392},   {"H2''", 393},  {"H2'A", 394},  {"H2'C", 395},  {"H2'N", 396},
    {"H21", 397},   {"H211", 398},  {"H212", 399},  {"H213", 400},  {"H22", 401},   {"H23", 402},
    {"H2R", 403},   {"H2S", 404},   {"H2X", 405},   {"H2Y", 406},   {"H3", 407},    {"H3'", 408},
    {"H3'A", 409},  {"H3'N", 410},  {"H31", 411},   {"H32", 412},   {"H33", 413},   {"H3R", 414},
    {"H3S", 415},   {"H3T", 416},   {"H3X", 417},   {"H3Y", 418},   {"H4", 419},    {"H4'", 420},
    {"H41", 421},   {"H41C", 422},  {"H42", 423},   {"H42C", 424},  {"H43", 425},   {"H4R", 426},
    {"H4S", 427},   {"H4X", 428},   {"H4Y", 429},   {"H5", 430},    {"H5'", 431},   {"H5''", 432},
    {"H51", 433},   {"H52", 434},   {"H53", 435},   {"H5R", 436},   {"H5S", 437},   {"H5T", 438},
    {"H5X", 439},   {"H5Y", 440},   {"H6", 441},    {"H61", 442},   {"H61A", 443},  {"H62", 444},
    {"H62A", 445},  {"H63", 446},   {"H6R", 447},   {"H6S", 448},   {"H6X", 449},   {"H6Y", 450},
    {"H7", 451},    {"H71", 452},   {"H71N", 453},  {"H72", 454},   {"H72N", 455},  {"H73", 456},
    {"H7R", 457},   {"H7S", 458},   {"H7X", 459},   {"H7Y", 460},   {"H8", 461},    {"H81", 462},
    {"H82", 463},   {"H83", 464},   {"H8R", 465},   {"H8S", 466},   {"H8X", 467},   {"H8Y", 468},
    {"H9", 469},    {"H91", 470},   {"H92", 471},   {"H9R", 472},   {"H9S", 473},   {"H9X", 474},
    {"H9Y", 475},   {"HA", 476},    {"HA1", 477},   {"HA2", 478},   {"HA3", 479},   {"HAA1", 480},
    {"HAA2", 481},  {"HAB", 482},   {"HAC", 483},   {"HAD1", 484},  {"HAD2", 485},  {"HB", 486},
    {"HB1", 487},   {"HB2", 488},   {"HB3", 489},   {"HBA1", 490},  {"HBA2", 491},  {"HBB1", 492},
    {"HBB2", 493},  {"HBC1", 494},  {"HBC2", 495},  {"HBD1", 496},  {"HBD2", 497},  {"HC", 498},
    {"HC1", 499},   {"HC2", 500},   {"HC3", 501},   {"HD", 502},    {"HD1", 503},   {"HD11", 504},
    {"HD12", 505},  {"HD13", 506},  {"HD2", 507},   {"HD21", 508},  {"HD22", 509},  {"HD23", 510},
    {"HD3", 511},   {"HE", 512},    {"HE1", 513},   {"HE2", 514},   {"HE21", 515},  {"HE22", 516},
    {"HE3", 517},   {"HG", 518},    {"HG1", 519},   {"HG11", 520},  {"HG12", 521},  {"HG13", 522},
    {"HG2", 523},   {"HG21", 524},  {"HG22", 525},  {"HG23", 526},  {"HG31", 527},  {"HG32", 528},
    {"HH", 529},    {"HH11", 530},  {"HH12", 531},  {"HH2", 532},   {"HH21", 533},  {"HH22", 534},
    {"HL", 535},    {"HL1", 536},   {"HL2", 537},   {"HL3", 538},   {"HMA1", 539},  {"HMA2", 540},
    {"HMA3", 541},  {"HMB1", 542},  {"HMB2", 543},  {"HMB3", 544},  {"HMC1", 545},  {"HMC2", 546},
    {"HMC3", 547},  {"HMD1", 548},  {"HMD2", 549},  {"HMD3", 550},  {"HN", 551},    {"HN1", 552},
    {"HN2", 553},   {"HN3", 554},   {"HN5", 555},   {"HO", 556},    {"HO1", 557},   {"HO2", 558},
    {"HO3", 559},   {"HO4", 560},   {"HO6", 561},   {"HO7", 562},   {"HO8", 563},   {"HO9", 564},
    {"HR", 565},    {"HR1", 566},   {"HR2", 567},   {"HR3", 568},   {"HS", 569},    {"HT", 570},
    {"HT1", 571},   {"HT2", 572},   {"HX", 573},    {"HY", 574},    {"HY1", 575},   {"HY2", 576},
    {"HY3", 577},   {"HZ", 578},    {"HZ1", 579},   {"HZ11", 580},  {"HZ12", 581},  {"HZ13", 582},
    {"HZ2", 583},   {"HZ3", 584},   {"1HG", 585},   {"1HG1", 586},  {"2HG", 587},   {"2HG1", 588},
    {"OXT", -1},    {"OT1", -2},    {"OT2", -3},    {"OT3", -4},    {"1HA", 1000},  {"2HA", 1000},
    {"1HB", 1000},  {"2HB", 1000},  {"3HB", 1000},  {"3HG1", 1000}, {"1HG2", 1000}, {"2HG2", 1000},
    {"3HG2", 1000}, {"1HE", 1000},  {"2HE", 1000},  {"3HE", 1000},  {"1HE2", 1000}, {"2HE2", 1000},
    {"1HD", 1000},  {"2HD", 1000},  {"1HD1", 1000}, {"2HD1", 1000}, {"3HD1", 1000}, {"1HD2", 1000},
    {"2HD2", 1000}, {"3HD2", 1000}, {"1HZ", 1000},  {"2HZ", 1000},  {"3HZ", 1000},  {"1HH1", 1000},
    {"2HH1", 1000}, {"1HH2", 1000}, {"2HH2", 1000}, {"1HT", 1000},  {"2HT", 1000},  {"3HT", 1000},
    {"1H", 330},    {"2H", 391},    {"3H", 407},    {"X", 0},       {"QB", 0},
};
// The position is the number, counted from 1: 1MA is 1, ADE 33, ALA 35 and ZNK 269. Inserting,
// removing or moving a name renumbers those after it and leaves the fixed numbers in
// nucleotide_names pointing at other residues, so a new name that must not disturb the rest goes
// at the end. Unlike the atom table, no two names here share a number.
inline constexpr std::string_view residue_names[] = {
    "1MA",  "1MC",  "1MT",  "2'OM", "2AMP", "2END", "2M2G", "3PHO", "3TER", "3UMP", "5MC",  "5MET",
    "5PHO", "5TER", "7MG",  "9EG",  "9MA",  "9MG",  "A12",  "A13",  "A13L", "A14",  "A16",  "A16L",
    "A23",  "A26",  "ACE",  "ACEH", "ACEM", "ACET", "ACHO", "ACP",  "ADE",  "AIB",  "ALA",  "ALAD",
    "AMG",  "AMX",  "AP2",  "ARG",  "ASN",  "ASP",  "ASPP", "AZID", "B12",  "B14",  "B1N",  "BCB",
    "BCHC", "BCL",  "BENZ", "BMPP", "BPB",  "BPH",  "BPHC", "BUTA", "BtoA", "C",    "C8A",  "CA++",
    "CA2",  "CAL",  "CBX",  "CCMP", "CE",   "CHL",  "CHOL", "CL",   "CMP",  "CO",   "COH",  "CPA",
    "CPR",  "CT1",  "CT2",  "CT3",  "CTEG", "CTER", "CTN",  "CYS",  "CYT",  "DEO1", "DEO2", "DEOT",
    "DEOX", "DHU",  "DISU", "DLPE", "DMDS", "DMPA", "DMPC", "DPPC", "EIMI", "EIMM", "EMS",  "ES1",
    "ETAC", "ETAM", "ETH",  "ETHA", "ETO",  "ETOH", "ETSH", "FC",   "FE1",  "FEGL", "FEOX", "FHEM",
    "FMA",  "FME",  "FMN",  "FORM", "FUC",  "GAL",  "GCM",  "GLC",  "GLN",  "GLU",  "GLUA", "GLUP",
    "GLY",  "GLYP", "GMG",  "GMP",  "GMX",  "GNP",  "GOM",  "GPC",  "GPE",  "GUA",  "GUAN", "HEM",
    "HEME", "HIBD", "HID",  "HIP",  "HIS",  "HISD", "HISE", "HISH", "HIST", "HISU", "HS2",  "HSD",
    "HSE",  "HSP",  "HYL",  "HYP",  "IBUT", "ILE",  "IMIA", "IMIM", "INDO", "LDA",  "LEU",  "LIG1",
    "LIG2", "LIG3", "LINK", "LPPC", "LYS",  "LtoD", "M2G",  "MAMI", "MAMM", "MAN",  "MAS",  "MEOH",
    "MES1", "MESH", "MET",  "METO", "MG",   "MGUA", "MIMI", "MIP",  "MPRO", "MP_0", "MP_1", "MP_2",
    "MQ7",  "MSO4", "NA",   "NAD",  "NAF",  "NAG",  "NAH",  "NAP",  "NAX",  "NC4",  "NC5",  "NH4",
    "NMA",  "NMG",  "NMX",  "NS1",  "NTEG", "NTER", "NUC",  "O2",   "OH2",  "PBCL", "PC",   "PCYB",
    "PCYC", "PEN",  "PENT", "PEPP", "PEPT", "PFE",  "PHE",  "PHEM", "PHEN", "PHEO", "PLIG", "PLO2",
    "PLWA", "PMET", "PPG1", "PPG2", "PPGG", "PPGP", "PRO",  "PRO2", "PROP", "PSI",  "PUR",  "PURA",
    "PURG", "PYR",  "PYRC", "PYRU", "RIBN", "RIBT", "RMHB", "SDS",  "SER",  "SIA",  "SO4",  "SOD",
    "TFE",  "TFME", "THE",  "THR",  "THY",  "TIP3", "TP2",  "TRP",  "TYR",  "UNPR", "UQ1",  "URA",
    "URE",  "URI",  "VAL",  "WAT",  "WYE",  "XCM",  "XMG",  "XMP",  "XMX",  "XNP",  "XOM",  "XXX",
    "XYL",  "YB3",  "ZN",   "ZN2",  "ZNK",
};

// Nucleic acids as the PDB and mmCIF name them today, with the numbers of
// their older names, so that a deposited file reads as its renamed copy does.
// Atoms: OP1, OP2, OP3 are O1P, O2P, O3P; HO5' and HO3' are H5T and H3T; the
// other hydrogens have no older name and count as protons (1000).
inline constexpr NameIndex nucleic_atom_names[] = {
    {"OP1", 263},  {"OP2", 272},   {"OP3", 279},   {"HO5'", 438},
    {"HO3'", 416}, {"HO2'", 1000}, {"HOP2", 1000}, {"HOP3", 1000},
};
// Residues: ADE, CYT, GUA, THY, URA; RNA cytidine keeps the "C" above.
inline constexpr NameIndex nucleotide_names[] = {
    {"DA", 33},  {"DC", 81}, {"DG", 130}, {"DT", 245},
    {"DU", 252}, {"A", 33},  {"G", 130},  {"U", 252},
};

using NameMap = std::unordered_map<std::string_view, int>;

// Fills the map from the general table first and the nucleic-acid names second. emplace leaves an
// existing key alone, so if a name were listed in both tables, the number in atom_names would
// stand, just as a search from the top would find it.
NameMap build_atom_map() {
    NameMap m;
    for (const NameIndex& a : atom_names) m.emplace(a.name, a.index);
    for (const NameIndex& a : nucleic_atom_names) m.emplace(a.name, a.index);
    return m;
}

NameMap build_residue_map() {
    NameMap m;
    int index = 1;
    // index++ runs for each name even if emplace refuses a duplicate, so the numbering follows the
    // array positions and agrees with residue_type_name, which indexes the same array.
    for (std::string_view r : residue_names) m.emplace(r, index++);
    // Adds further names for numbers already given out: DA and A both become 33, the number of
    // ADE. RNA C is not among them; it is found in residue_names at position 58 and so differs
    // from DC, which is 81 like CYT.
    for (const NameIndex& r : nucleotide_names) m.emplace(r.name, r.index);
    return m;
}

// Messages print the name as a C string would: up to its first NUL.
std::string c_text(std::string_view name) { return std::string(name.substr(0, name.find('\0'))); }

}  // namespace

// A known name does not always give a positive number: X and QB give 0, and OXT, OT1, OT2 and OT3
// give -1 to -4. A caller must therefore compare the result with unknown_index instead of testing
// for a negative value.
int find_atom_type_index(std::string_view name) {
    // Built on the first call and only read afterwards. C++ runs the initializer of a local static
    // once even when several threads arrive together, and find on a const map changes nothing, so
    // concurrent lookups need no lock.
    static const NameMap map = build_atom_map();
    const auto it = map.find(name);
    return it == map.end() ? unknown_index : it->second;
}

int find_aa_index(std::string_view name) {
    static const NameMap map = build_residue_map();
    // The match is exact, with no trimming or change of case, so a name padded with blanks counts
    // as unknown. The table holds mixed-case names such as BtoA and LtoD; turning the input to
    // upper case here would make them unreachable.
    const auto it = map.find(name);
    return it == map.end() ? unknown_index : it->second;
}

// Walks the rows because the map leads from name to number and keeps no order among names that
// share one. For 263 the result is O1P, the older name, even if OP1 was read; for 1000, shared by
// many protons, it is 1HA. Going from name to number and back can therefore change the name.
std::string_view atom_type_name(int index) {
    for (const NameIndex& a : atom_names)
        if (a.index == index) return a.name;
    for (const NameIndex& a : nucleic_atom_names)
        if (a.index == index) return a.name;
    // A number without a name, such as 329 or unknown_index itself, ends here with an empty view.
    return {};
}

// Reads residue_names alone, so 33 gives ADE even if the residue was read as DA or A. The view
// points at a literal and stays valid for the whole run.
std::string_view residue_type_name(int index) {
    constexpr int count = static_cast<int>(std::size(residue_names));
    // The array counts from 0 and the numbers from 1: index 1 reads the first entry and 269 the
    // last. The range test comes before the access, so 0 and unknown_index never reach the array.
    return index >= 1 && index <= count ? residue_names[index - 1] : std::string_view();
}

// Looks the name up first and reports only a failure. The message does not replace the return
// value: the caller still gets unknown_index and must test for it before using the number as an
// index. Nothing here remembers names already reported, so each call with an unknown name passes
// on a message of its own.
int get_atom_type_index(std::string_view name, Diagnostics& diagnostics) {
    const int index = find_atom_type_index(name);
    // Text and subject both go through c_text, so a name holding a NUL byte appears the same in
    // each, cut at the NUL, although the lookup compared all its bytes.
    if (index == unknown_index)
        diagnostics.message(Stream::out, "There is a atom of unknown type: " + c_text(name) + "\n",
                            DiagnosticCode::unknown_atom_name,
                            DiagnosticSubject::of_name(c_text(name)));
    return index;
}

// Works as get_atom_type_index does but with its own diagnostic code, so unknown atoms and
// residues can be told apart without reading the text. Here a known name does always give a
// positive number, from 1 to 269.
int get_aa_index(std::string_view name, Diagnostics& diagnostics) {
    const int index = find_aa_index(name);
    if (index == unknown_index)
        diagnostics.message(
            Stream::out, "There is a residue of unknown type: " + c_text(name) + "\n",
            DiagnosticCode::unknown_residue_name, DiagnosticSubject::of_name(c_text(name)));
    return index;
}

// The lookups do not call this: reporting an unknown name and reporting that its record was
// dropped are separate steps, and the second belongs to the caller that drops the record. The
// message carries no subject, so the name is found only in the message of the lookup.
void record_left_out(Diagnostics& diagnostics) {
    diagnostics.message(Stream::out, "Lines with unknown entries in the PDB file are ignored!\n",
                        DiagnosticCode::record_left_out);
}

}  // namespace kavo
