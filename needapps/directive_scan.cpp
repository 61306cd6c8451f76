// The scan looks at the source piece by piece: a line, or a run of 259
// characters of a longer one, each cut at its first '%' (TeX ignores the
// rest of the line, an escaped \% included) and at a NUL. The words are
// rare, so whole blocks are searched for their first three bytes, and only
// there is the piece looked at: where it begins, whether a cut stands
// before the word, whether the word starts a character.
#include "directive_scan.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mbtext.h"
#include "needapps_codes.h"
#include "text_window.h"

namespace {

// A piece of the source is at most this many characters.
enum { SOURCE_PIECE = TEXT_SIZE - 1 };

// The words that call for an auxiliary run. An entry's bit is its position
// in the table plus one, so the order is fixed: bibliography 1, index 2.
const char* const DIRECTIVE_WORDS[] = {
    "\\bibliography",
    "\\makeindex",
};
enum { DIRECTIVE_COUNT = sizeof DIRECTIVE_WORDS / sizeof DIRECTIVE_WORDS[0] };

// PDF output is asked for by this word with a '1' somewhere after it in the
// same piece, as in \pdfoutput=1; only its first occurrence is looked at.
const char PDF_OUTPUT_WORD[] = "\\pdfoutput";
enum { PDF_OUTPUT_LENGTH = sizeof PDF_OUTPUT_WORD - 1 };

// Whether one of the words may begin at p ("\bi", "\ma", "\pd") or the
// text ends there (Ctrl-Z).
bool candidate_at(const char* p)
{
    if (*p == TEXT_END_MARK)
        return true;
    return *p == '\\' && ((p[1] == 'b' && p[2] == 'i') || (p[1] == 'm' && p[2] == 'a') ||
                          (p[1] == 'p' && p[2] == 'd'));
}

// The first candidate in [p, end), or NULL. Whole runs of 16 bytes are
// tested at once where the processor can; the rest byte by byte, by the
// same test. Reads up to 18 bytes past end, which the window holds.
const char* next_candidate(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\'), b = _mm_set1_epi8('b'),
                  i = _mm_set1_epi8('i'), m = _mm_set1_epi8('m'), a = _mm_set1_epi8('a'),
                  pp = _mm_set1_epi8('p'), d = _mm_set1_epi8('d'),
                  stop = _mm_set1_epi8(TEXT_END_MARK);
    for (; end - p >= 16; p += 16) {
        const __m128i first = _mm_loadu_si128((const __m128i*)p);
        const __m128i second = _mm_loadu_si128((const __m128i*)(p + 1));
        const __m128i third = _mm_loadu_si128((const __m128i*)(p + 2));
        __m128i word = _mm_and_si128(_mm_cmpeq_epi8(second, b), _mm_cmpeq_epi8(third, i));
        word = _mm_or_si128(word, _mm_and_si128(_mm_cmpeq_epi8(second, m),
                                                _mm_cmpeq_epi8(third, a)));
        word = _mm_or_si128(word, _mm_and_si128(_mm_cmpeq_epi8(second, pp),
                                                _mm_cmpeq_epi8(third, d)));
        const __m128i hit = _mm_or_si128(_mm_and_si128(word, _mm_cmpeq_epi8(first, backslash)),
                                         _mm_cmpeq_epi8(first, stop));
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

// How far the walk over the characters of a piece has come: the start of
// the character it stands on, or the '%' or NUL that ends the piece there.
// The candidates of a window come in order, so the walk for the next one
// goes on from where it stood instead of from the piece's start.
struct character_walk {
    const char* piece;
    const char* at;
    bool cut;
};

// Whether the piece shows a character that begins at at: the walk over the
// characters from the piece's start lands on it and meets no '%' and no
// NUL on the way. at never lies before where the walk of the same piece
// stopped last.
bool starts_character_before_cut(character_walk* walk, const char* piece, const char* at)
{
    if (walk->piece != piece) {
        walk->piece = piece;
        walk->at = piece;
        walk->cut = false;
    }
    const char* p = walk->at;
    while (!walk->cut && p < at) {
        if (*p == '%' || *p == '\0') {
            walk->cut = true;
            break;
        }
        // A lead byte before a NUL stands alone; the NUL then ends the walk.
        p += mb_is_lead((unsigned char)*p) && p[1] != '\0' ? 2 : 1;
    }
    walk->at = p;
    return !walk->cut && p == at;
}

// Whether a '1' starts a character after the word at at and before the
// piece ends: at the piece's run of characters, its newline, a '%', a NUL
// or the end of the text.
bool one_follows(const char* at, const char* piece_end)
{
    for (const char* p = at; p < piece_end;) {
        const char c = *p;
        if (c == '%' || c == '\0' || c == '\n' || c == TEXT_END_MARK)
            return false;
        if (c == '1')
            return true;
        if (mb_is_lead((unsigned char)c)) {
            // The second byte of a lead byte at the piece's end, or a
            // newline, NUL or end of text after it, ends the piece.
            const char next = p + 1 < piece_end ? p[1] : '\0';
            if (next == '\0' || next == '\n' || next == TEXT_END_MARK)
                return false;
            p += 2;
        } else {
            ++p;
        }
    }
    return false;
}

bool word_at(const char* at, const char* word, size_t length)
{
    return at[1] == word[1] && memcmp(at, word, length) == 0;
}

}  // namespace

int scan_directive_text(plat_text_file file, size_t block)
{
    text_window window;
    text_window_open(&window, file, block);
    int result = 0;
    int64_t pdf_piece = -1;   // the piece whose first \pdfoutput was looked at
    while (text_window_next(&window)) {
        character_walk walk = {NULL, NULL, false};
        for (const char* at = next_candidate(window.begin, window.end); at != NULL;
             at = next_candidate(at + 1, window.end)) {
            if (*at == TEXT_END_MARK)
                return result;
            int bits = 0;
            for (int i = 0; i < DIRECTIVE_COUNT; ++i) {
                if (word_at(at, DIRECTIVE_WORDS[i], strlen(DIRECTIVE_WORDS[i])))
                    bits = i + 1;
            }
            const bool pdf = word_at(at, PDF_OUTPUT_WORD, PDF_OUTPUT_LENGTH);
            if (bits == 0 && !pdf)
                continue;
            const char* piece = text_window_piece_start(&window, at, SOURCE_PIECE);
            const char* piece_end = piece + SOURCE_PIECE;
            if (!starts_character_before_cut(&walk, piece, at))
                continue;
            if (bits != 0 && at + strlen(DIRECTIVE_WORDS[bits - 1]) <= piece_end)
                result |= bits;
            const int64_t position = window.offset + (piece - window.data);
            if (pdf && position != pdf_piece && at + PDF_OUTPUT_LENGTH <= piece_end) {
                pdf_piece = position;
                // The word holds no '1', so the walk may start at its start.
                if (one_follows(at, piece_end))
                    result |= NEED_PDF;
            }
            if (result == SCAN_ALL_FOUND)
                return result;
        }
    }
    return result;
}

int scan_directives(const char* source)
{
    plat_text_file file;
    if (plat_text_open(source, &file) != PLAT_OK)
        return NEEDAPPS_FAILED;
    const int result = scan_directive_text(file, WINDOW_BLOCK);
    plat_text_close(file);
    return result;
}
