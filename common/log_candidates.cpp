// A byte is looked up by its low and its high four bits in two tables of
// 16 entries whose AND gives one bit for each first byte (a kind of start);
// the byte PAIR_DISTANCE after it is looked up the same way in two tables
// that give the bits of the kinds whose texts hold that byte there (every
// kind whose texts are shorter, and Ctrl-Z, whatever the byte). A place is
// a candidate when the two share a bit. Vector instructions look up 16 or
// 32 places at once with the same tables, so every way finds the same
// candidates.
#include "log_candidates.h"

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "text_window.h"
#include "verdict_texts.h"

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define QUILLBAY_X86_VECTORS 1
#include <immintrin.h>
#endif

namespace {

struct nibble_table {
    uint8_t low[16];
    uint8_t high[16];
};

struct candidate_tables {
    nibble_table first;    // the kind of start a byte is
    nibble_table second;   // the kinds a byte PAIR_DISTANCE later fits
    int kinds;             // Ctrl-Z's among them
};

constexpr void add_byte(nibble_table& table, unsigned char byte, uint8_t bit)
{
    table.low[byte & 15] |= bit;
    table.high[byte >> 4] |= bit;
}

constexpr void add_every_byte(nibble_table& table, uint8_t bit)
{
    for (int i = 0; i < 16; ++i) {
        table.low[i] |= bit;
        table.high[i] |= bit;
    }
}

// One kind for each first byte of a text, and one for Ctrl-Z; a first byte
// shared by texts fits the bytes of all of them.
constexpr candidate_tables make_tables()
{
    candidate_tables tables{};
    unsigned char kinds[8] = {};
    int kind_count = 0;
    for (const verdict_text& entry : VERDICT_TEXTS) {
        const unsigned char first = (unsigned char)entry.text[0];
        int kind = 0;
        while (kind < kind_count && kinds[kind] != first)
            ++kind;
        if (kind == kind_count)
            kinds[kind_count++] = first;
        const uint8_t bit = (uint8_t)(1u << kind);
        add_byte(tables.first, first, bit);
        if (std::char_traits<char>::length(entry.text) > PAIR_DISTANCE)
            add_byte(tables.second, (unsigned char)entry.text[PAIR_DISTANCE], bit);
        else
            add_every_byte(tables.second, bit);
    }
    const uint8_t end_bit = (uint8_t)(1u << kind_count);
    add_byte(tables.first, TEXT_END_MARK, end_bit);
    add_every_byte(tables.second, end_bit);
    tables.kinds = kind_count + 1;
    return tables;
}

constexpr candidate_tables TABLES = make_tables();
static_assert(TABLES.kinds <= 8, "a bit for each kind in a byte");

inline uint8_t kinds_of(const nibble_table& table, unsigned char byte)
{
    return (uint8_t)(table.low[byte & 15] & table.high[byte >> 4]);
}

const char* next_candidate_bytes(const char* p, const char* end)
{
    for (; p < end; ++p) {
        if ((kinds_of(TABLES.first, (unsigned char)p[0]) &
             kinds_of(TABLES.second, (unsigned char)p[PAIR_DISTANCE])) != 0)
            return p;
    }
    return NULL;
}

#if defined(QUILLBAY_X86_VECTORS)

__attribute__((target("ssse3"))) inline __m128i kinds_of_16(__m128i bytes, __m128i low,
                                                             __m128i high)
{
    const __m128i four_bits = _mm_set1_epi8(0x0F);
    return _mm_and_si128(_mm_shuffle_epi8(low, _mm_and_si128(bytes, four_bits)),
                         _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(bytes, 4), four_bits)));
}

__attribute__((target("ssse3"))) const char* next_candidate_ssse3(const char* p, const char* end)
{
    const __m128i first_low = _mm_loadu_si128((const __m128i*)TABLES.first.low);
    const __m128i first_high = _mm_loadu_si128((const __m128i*)TABLES.first.high);
    const __m128i second_low = _mm_loadu_si128((const __m128i*)TABLES.second.low);
    const __m128i second_high = _mm_loadu_si128((const __m128i*)TABLES.second.high);
    for (; end - p >= 16; p += 16) {
        const __m128i first = _mm_loadu_si128((const __m128i*)p);
        const __m128i second = _mm_loadu_si128((const __m128i*)(p + PAIR_DISTANCE));
        const __m128i hits = _mm_and_si128(kinds_of_16(first, first_low, first_high),
                                           kinds_of_16(second, second_low, second_high));
        const unsigned misses = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(hits, _mm_setzero_si128()));
        if (misses != 0xFFFF)
            return p + __builtin_ctz(~misses);
    }
    return next_candidate_bytes(p, end);
}

__attribute__((target("avx2"))) inline __m256i kinds_of_32(__m256i bytes, __m256i low,
                                                           __m256i high)
{
    const __m256i four_bits = _mm256_set1_epi8(0x0F);
    return _mm256_and_si256(
        _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, four_bits)),
        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), four_bits)));
}

// The same table in both halves: the lookups stay within each half.
__attribute__((target("avx2"))) inline __m256i both_halves(const uint8_t* table)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)table));
}

__attribute__((target("avx2"))) const char* next_candidate_avx2(const char* p, const char* end)
{
    const __m256i first_low = both_halves(TABLES.first.low);
    const __m256i first_high = both_halves(TABLES.first.high);
    const __m256i second_low = both_halves(TABLES.second.low);
    const __m256i second_high = both_halves(TABLES.second.high);
    for (; end - p >= 32; p += 32) {
        const __m256i first = _mm256_loadu_si256((const __m256i*)p);
        const __m256i second = _mm256_loadu_si256((const __m256i*)(p + PAIR_DISTANCE));
        const __m256i hits = _mm256_and_si256(kinds_of_32(first, first_low, first_high),
                                              kinds_of_32(second, second_low, second_high));
        if (!_mm256_testz_si256(hits, hits)) {
            const unsigned misses =
                (unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(hits, _mm256_setzero_si256()));
            return p + __builtin_ctz(~misses);
        }
    }
    return next_candidate_bytes(p, end);
}

#endif

}  // namespace

candidate_search candidate_search_best()
{
#if defined(QUILLBAY_X86_VECTORS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return CANDIDATE_AVX2;
    if (__builtin_cpu_supports("ssse3"))
        return CANDIDATE_SSSE3;
#endif
    return CANDIDATE_BYTES;
}

const char* next_log_candidate(candidate_search how, const char* p, const char* end)
{
#if defined(QUILLBAY_X86_VECTORS)
    if (how == CANDIDATE_AVX2)
        return next_candidate_avx2(p, end);
    if (how == CANDIDATE_SSSE3)
        return next_candidate_ssse3(p, end);
#else
    (void)how;
#endif
    return next_candidate_bytes(p, end);
}
