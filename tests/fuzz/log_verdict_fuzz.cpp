// The log verdict over arbitrary log bytes against a reference: the log as
// text mode reads it, cut into pieces of at most 258 characters that end
// after a newline, each searched for the verdict texts in table order. The
// block search runs once as the program runs it and once in small blocks
// that the input chooses, so the texts meet the blocks' edges; inputs of
// one kind spell out whole verdict texts and long runs through single
// bytes, so the texts meet the pieces' edges as well.
#include <string.h>

#include <string>

#include "fuzz_check.h"
#include "fuzz_file.h"
#include "fuzz_input.h"
#include "log_candidates.h"
#include "log_search.h"
#include "piece_rules.h"
#include "platform.h"
#include "source_name.h"

static plat_code_page_info info;

static const char* const VERDICT_TEXTS[] = {
    "? e", "? x", "! Emergency stop.", "No pages of output.",
    "LaTeX Warning: Label(s) may have changed.", "Citation(s) may have changed.",
    "Rerun to get", "has changed. Rerun.",
};

static int verdict_in_blocks(const char* path, size_t block)
{
    plat_text_file file;
    FUZZ_CHECK(plat_text_open(path, &file) == PLAT_OK);
    int verdict = search_log(file, block);
    plat_text_close(file);
    return verdict;
}

// Whether text begins at p: a byte that differs, the NUL padding after the
// log among them, ends the look.
FUZZ_REFERENCE static bool begins_with(const char* p, const char* text)
{
    for (; *text != '\0'; ++p, ++text)
        if (*p != *text)
            return false;
    return true;
}

// Every way of the candidate search finds the same places, and among them
// every place where a verdict text begins and every Ctrl-Z.
FUZZ_REFERENCE static void check_candidate_searches(const uint8_t* data, size_t size)
{
    std::string bytes((const char*)data, size);
    bytes.append(PAIR_DISTANCE, '\0');
    const char* begin = bytes.data();
    const char* end = begin + size;
    const candidate_search best = candidate_search_best();
    const char* at[CANDIDATE_AVX2 + 1];
    for (int how = CANDIDATE_BYTES; how <= best; ++how)
        at[how] = next_log_candidate((candidate_search)how, begin, end);
    // The bytes a verdict text or the end of the text can begin with: at
    // any other byte none begins.
    bool can_begin[256] = {};
    can_begin[0x1A] = true;
    for (const char* text : VERDICT_TEXTS)
        can_begin[(unsigned char)text[0]] = true;
    for (const char* p = begin; p < end; ++p) {
        bool begins_text = *p == 0x1A;
        if (can_begin[(unsigned char)*p])
            for (const char* text : VERDICT_TEXTS)
                begins_text = begins_text || begins_with(p, text);
        FUZZ_CHECK(!begins_text || at[CANDIDATE_BYTES] == p);
        if (at[CANDIDATE_BYTES] != p)
            continue;
        for (int how = CANDIDATE_BYTES; how <= best; ++how) {
            FUZZ_CHECK(at[how] == p);
            at[how] = next_log_candidate((candidate_search)how, p + 1, end);
        }
    }
    for (int how = CANDIDATE_BYTES; how <= best; ++how)
        FUZZ_CHECK(at[how] == NULL);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        plat_code_page(&info);
        ready = true;
    }
    // The log the searches read, and the block size of the search in small
    // blocks (none for inputs too short to choose one).
    const uint8_t* log = data;
    size_t length = size;
    size_t block = 0;
    std::string spelled;
    if (size > 2 && (data[0] & 2)) {
        // A block size of 1 to 512 bytes, then the log spelled out.
        block = 1 + ((size_t)data[1] << 1 | (data[0] >> 7));
        spelled = fuzz_spelled_out(data + 2, size - 2, VERDICT_TEXTS);
        // A block of a few bytes costs a read for every byte: long texts
        // take larger ones, which still leaves their edges anywhere.
        if (spelled.size() > 2048)
            block += 64;
        log = (const uint8_t*)spelled.data();
        length = spelled.size();
    } else if (size > 1) {
        block = 1 + data[1];
    }
    const int expected = rules_log_verdict(log, length, info.lead);
    const char* path = fuzz_write_file("fz.log", log, length);
    if (block != 0)
        FUZZ_CHECK(verdict_in_blocks(path, block) == expected);
    check_candidate_searches(log, length);
    // Odd inputs name the source with two dots, so the log is found under
    // the second name (cut at the first dot) after the first is missing.
    bool second_name = length > 0 && (log[0] & 1);
    std::string source = std::string(fuzz_scratch_dir()) + (second_name ? "fz.x.tex" : "fz.tex");
    source_name record;
    FUZZ_CHECK(build_source_name(&record, source.c_str()));
    FUZZ_CHECK(log_verdict(&record) == expected);
    return 0;
}
