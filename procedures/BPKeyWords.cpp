/*
 * Fills the keyword table when it is constructed, pairing each reserved word with its token code.
 * No code may be 0, because a lookup gives 0 for a word that is no keyword.
 */
#include "procedures/BPKeyWords.h"

TKeyWordList::TKeyWordList() : T_StrHashTable<int>(false, 0)
{
    static const struct {
        const char* word;
        int code;
    } words[] = {
        {"for", 8},     {"to", 9},     {"downto", 10}, {"step", 11},   {"next", 12},    {"while", 13},
        {"wend", 14},   {"do", 15},    {"loop", 16},   {"until", 17},  {"if", 18},      {"then", 19},
        {"else", 20},   {"end", 21},   {"select", 22}, {"case", 23},   {"is", 24},      {"default", 25},
        {"use", 26},    {"or", 48},    {"and", 47},    {"xor", 49},    {"not", 46},     {"exist", 50},
    };
    for (const auto& w : words)
        Insert(QString::fromLatin1(w.word), w.code);
}
