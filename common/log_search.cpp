// The log verdict looks at the log piece by piece: a line, or a run of 258
// characters of a longer one; the first piece that holds a verdict text at
// the start of a character, before any NUL, decides, and within it the text
// that comes first in the table. The texts are rare, so whole blocks are
// searched for the first two bytes of any of them (three where two are
// common in English), and only there is the piece looked at.
#include "log_search.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mbtext.h"
#include "source_name.h"
#include "text_window.h"

namespace {

// A piece of the log is at most this many characters.
enum { LOG_PIECE = 258 };

struct verdict_text {
    int code;
    const char* text;
};

// In table order; the first entry found in a piece decides.
const verdict_text VERDICT_TEXTS[] = {
    {VERDICT_EDIT, "? e"},
    {VERDICT_STOPPED, "? x"},
    {VERDICT_STOPPED, "! Emergency stop."},
    {VERDICT_STOPPED, "No pages of output."},
    {VERDICT_RUN_AGAIN, "LaTeX Warning: Label(s) may have changed."},
    // Other requests for another run, all printed at the end of the
    // document, so that they never hide an earlier "? e" or stop. Below the
    // label row, so that every older row keeps its precedence. Requests that
    // can stay in a log for ever ("There were undefined references.") or
    // that stand in the middle of a document (longtable's "Table widths
    // have changed. Rerun LaTeX.") are left out: the first would make the
    // editor's loop endless, the second would beat a later "? e".
    {VERDICT_RUN_AGAIN, "Citation(s) may have changed."},   // natbib
    {VERDICT_RUN_AGAIN, "Rerun to get"},   // LaTeX, rerunfilecheck, hyperref
    {VERDICT_RUN_AGAIN, "has changed. Rerun."},   // rerunfilecheck, short form
};
enum { VERDICT_COUNT = sizeof VERDICT_TEXTS / sizeof VERDICT_TEXTS[0] };

// Whether a verdict text may begin at p ("? ", "! ", "No", "La", "Ci",
// "Re", "has") or the text ends there (Ctrl-Z). "ha" alone would stop at
// every "that" of a log, so its third byte is tested too.
bool candidate_at(const char* p)
{
    switch (*p) {
    case '?':
    case '!':
        return p[1] == ' ';
    case 'N':
        return p[1] == 'o';
    case 'L':
        return p[1] == 'a';
    case 'C':
        return p[1] == 'i';
    case 'R':
        return p[1] == 'e';
    case 'h':
        return p[1] == 'a' && p[2] == 's';
    case TEXT_END_MARK:
        return true;
    default:
        return false;
    }
}

// The first candidate in [p, end), or NULL. Whole runs of 16 bytes are
// tested at once where the processor can; the rest byte by byte, by the
// same test. Reads up to 18 bytes past end, which the window holds.
const char* next_candidate(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i question = _mm_set1_epi8('?'), bang = _mm_set1_epi8('!'),
                  blank = _mm_set1_epi8(' '), big_n = _mm_set1_epi8('N'),
                  small_o = _mm_set1_epi8('o'), big_l = _mm_set1_epi8('L'),
                  small_a = _mm_set1_epi8('a'), big_c = _mm_set1_epi8('C'),
                  small_i = _mm_set1_epi8('i'), big_r = _mm_set1_epi8('R'),
                  small_e = _mm_set1_epi8('e'), small_h = _mm_set1_epi8('h'),
                  small_s = _mm_set1_epi8('s'), stop = _mm_set1_epi8(TEXT_END_MARK);
    for (; end - p >= 16; p += 16) {
        const __m128i first = _mm_loadu_si128((const __m128i*)p);
        const __m128i second = _mm_loadu_si128((const __m128i*)(p + 1));
        const __m128i third = _mm_loadu_si128((const __m128i*)(p + 2));
        __m128i hit = _mm_and_si128(
            _mm_or_si128(_mm_cmpeq_epi8(first, question), _mm_cmpeq_epi8(first, bang)),
            _mm_cmpeq_epi8(second, blank));
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(first, big_n),
                                              _mm_cmpeq_epi8(second, small_o)));
        // "La" and "ha" share their second byte.
        const __m128i second_a = _mm_cmpeq_epi8(second, small_a);
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(first, big_l), second_a));
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(first, small_h), second_a),
                                              _mm_cmpeq_epi8(third, small_s)));
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(first, big_c),
                                              _mm_cmpeq_epi8(second, small_i)));
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(first, big_r),
                                              _mm_cmpeq_epi8(second, small_e)));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(first, stop));
        const unsigned bits = (unsigned)_mm_movemask_epi8(hit);
        if (bits != 0)
            return p + __builtin_ctz(bits);
    }
#endif
    for (; p < end; ++p) {
        if (candidate_at(p))
            return p;
    }
    return NULL;
}

// Whether the piece shows a character that begins at at: no NUL before it
// ends the piece's text, and the walk over the characters from the piece's
// start lands on it.
bool starts_character_in_piece(const char* piece, const char* at)
{
    if (memchr(piece, '\0', (size_t)(at - piece)) != NULL)
        return false;
    const char* p = piece;
    while (p < at)
        p += mb_is_lead((unsigned char)*p) ? 2 : 1;
    return p == at;
}

}  // namespace

int search_log(plat_text_file log, size_t block)
{
    text_window window;
    text_window_open(&window, log, block);
    int best = VERDICT_COUNT;          // the best entry found so far
    int64_t best_piece = -1;           // position of the piece it lies in
    while (text_window_next(&window)) {
        for (const char* at = next_candidate(window.begin, window.end); at != NULL;
             at = next_candidate(at + 1, window.end)) {
            if (*at == TEXT_END_MARK)
                return best < VERDICT_COUNT ? VERDICT_TEXTS[best].code : VERDICT_CLEAN;
            const char* piece = NULL;
            for (int i = 0; i < best; ++i) {
                const char* text = VERDICT_TEXTS[i].text;
                const size_t length = strlen(text);
                if (*at != *text || memcmp(at, text, length) != 0)
                    continue;
                if (piece == NULL) {
                    piece = text_window_piece_start(&window, at, LOG_PIECE);
                    const int64_t position = window.offset + (piece - window.data);
                    // The first piece with a match decides; a later one
                    // cannot change that.
                    if (best < VERDICT_COUNT && position != best_piece)
                        return VERDICT_TEXTS[best].code;
                    if (!starts_character_in_piece(piece, at))
                        break;
                    best_piece = position;
                }
                if (at + length > piece + LOG_PIECE)
                    continue;   // cut by the end of the piece
                best = i;
                if (best == 0)
                    return VERDICT_TEXTS[0].code;
                break;   // later entries rank lower
            }
        }
    }
    return best < VERDICT_COUNT ? VERDICT_TEXTS[best].code : VERDICT_CLEAN;
}
