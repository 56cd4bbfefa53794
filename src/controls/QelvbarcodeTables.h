#pragma once
// Character tables of the linear symbologies (internal to the barcode engine).

struct TCode39Char {
    char Char;
    const char *Wide;           // nine elements, bar first: '1' wide, '0' narrow
};
extern const TCode39Char kCode39Table[44];       // values 0 to 42, then '*' (value 0)
extern const char *const kCode39FullAscii[128];  // full-ASCII sequences of Code 39

struct TCode93Char {
    char Char;                  // '[', ']', '{', '}' stand for ($), (%), (/), (+)
    const char *Widths;         // six module widths, bar first
};
extern const TCode93Char kCode93Table[47];
extern const char *const kCode93FullAscii[128];

extern const char *const kCode128Table[107];     // module widths of values 0 to 106 (106 is the stop)

struct TCodabarChar {
    char Char;
    const char *Wide;           // seven elements, bar first
};
extern const TCodabarChar kCodabarTable[20];

extern const char *const kTwoOfFive[10];         // five elements, '1' wide
extern const char *const kEanWidths[10];         // A-set widths: space, bar, space, bar
extern const char *const kEan13Parity[10];       // 'A' or 'B' for digits 2 to 7
extern const char *const kUpcEParity0[10];       // 'E' even or 'O' odd, number system 0
extern const char *const kSupp5Parity[10];       // 'E' even or 'O' odd
extern const char *const kPostNet[10];           // '1' full bar, '0' short bar
