// The directive scan over arbitrary source bytes against a reference: the
// file as text mode reads it, cut into pieces of at most 259 characters that
// end after a newline, each piece cut at a NUL and at its first '%', and
// searched for the words at character starts only. The block search runs
// once as the program runs it and once in small blocks that the input
// chooses, so the words meet the blocks' edges; inputs of one kind spell out
// whole words and long runs through single bytes, so the words meet the
// pieces' edges as well.
#include <string.h>

#include <string>

#include "directive_scan.h"
#include "fuzz_check.h"
#include "fuzz_file.h"
#include "fuzz_input.h"
#include "mbtext.h"
#include "needapps_codes.h"
#include "piece_rules.h"
#include "platform.h"

static plat_code_page_info info;

// Bytes 0xF8 to 0xFA spell the three words, 0xFB "=1" and 0xFC "\\%".
static const char* const WORDS[] = {"\\bibliography", "\\makeindex", "\\pdfoutput", "=1",
                                    "\\%"};

static int scan_in_blocks(const char* path, size_t block)
{
    plat_text_file file;
    FUZZ_CHECK(plat_text_open(path, &file) == PLAT_OK);
    int bits = scan_directive_text(file, block);
    plat_text_close(file);
    return bits;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        plat_code_page(&info);
        ready = true;
    }
    // The text the scans read, and the block size of the scan in small
    // blocks (none for inputs too short to choose one).
    const uint8_t* text = data;
    size_t length = size;
    size_t block = 0;
    std::string spelled;
    if (size > 2 && (data[0] & 2)) {
        // A block size of 1 to 512 bytes, then the source spelled out.
        block = 1 + ((size_t)data[1] << 1 | (data[0] >> 7));
        spelled = fuzz_spelled_out(data + 2, size - 2, WORDS);
        // A block of a few bytes costs a read for every byte: long texts
        // take larger ones, which still leaves their edges anywhere.
        if (spelled.size() > 2048)
            block += 64;
        text = (const uint8_t*)spelled.data();
        length = spelled.size();
    } else if (size > 1) {
        block = 1 + data[1];
    }
    const int expected = rules_directive_scan(text, length, info.lead);
    const char* source = fuzz_write_file("fz.tex", text, length);
    if (block != 0)
        FUZZ_CHECK(scan_in_blocks(source, block) == expected);
    FUZZ_CHECK(scan_directives(source) == expected);
    return 0;
}
