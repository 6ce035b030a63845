// How the host program shows names that may hold any byte: on a terminal with its control
// characters escaped, and in JSON, beside the readable UTF-8 text, a lossless form when a name is
// not UTF-8.
#ifndef PLEIADES_HOST_PROGRAM_SHOWN_NAMES_H
#define PLEIADES_HOST_PROGRAM_SHOWN_NAMES_H

#include <string>
#include <string_view>

// In: text bound for a terminal (a file name, a message holding one). Out: the same with each
// control character written as `ls -b` writes it: \a \b \t \n \v \f \r, others (escape, DEL, the
// C1 controls, as UTF-8 or as lone bytes) as a backslash and three octal digits, and a backslash
// as \\. Every other byte is kept, also one that is not UTF-8.
std::string TerminalText(std::string_view text);

// True when text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// In: bytes. Out: the bytes with each one outside '!'..'~', and '%' itself, written as %XX
// (upper-case hexadecimal); decoding gives the bytes back.
std::string PercentEncoded(std::string_view bytes);

#endif  // PLEIADES_HOST_PROGRAM_SHOWN_NAMES_H
