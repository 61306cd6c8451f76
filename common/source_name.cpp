/*
 * Records where the extension dots of a file name stand, then uses those offsets to derive the
 * name of the log and have it searched. A record has to be built before a verdict is asked for;
 * one without usable dots gives VERDICT_NO_LOG.
 */
#include "source_name.h"

#include <string.h>

#include "log_search.h"
#include "platform.h"
#include "text_window.h"

// Offset of a dot as the record stores it, or -1 when it is not a positive
// signed 16-bit number.
static int16_t dot_offset(const char* name, const char* dot)
{
    ptrdiff_t offset = dot - name;
    if (offset <= 0 || offset > INT16_MAX)
        return -1;
    return (int16_t)offset;
}

bool build_source_name(source_name* record, const char* file_name)
{
    record->first_dot = -1;
    record->last_dot = -1;
    if (file_name != record->name &&
        !mb_copy(record->name, sizeof record->name, file_name)) {
        record->name[0] = '\0';
        return false;
    }
    // For "dir.v1\paper.en.tex" the dots found are at 12 and 15; the folder's dot at 3 does not
    // count.
    char* base = mb_base_name(record->name);
    if (*base == '.')
        ++base;
    char* first = mb_find(base, '.');
    if (first == NULL)
        return false;
    record->first_dot = dot_offset(record->name, first);
    if (record->first_dot < 0)
        return false;
    record->last_dot = dot_offset(record->name, mb_find_last(base, '.'));
    if (record->last_dot < 0)
        return false;
    return record->first_dot <= record->last_dot;
}

static bool open_log(char work[TEXT_SIZE], const source_name* record,
                     int16_t dot, plat_text_file* log)
{
    // Copied afresh for each try, since the try before has cut the text and appended to it.
    memcpy(work, record->name, TEXT_SIZE);
    work[dot] = '\0';
    if (!mb_append(work, TEXT_SIZE, ".log"))
        return false;
    return plat_text_open(work, log) == PLAT_OK;
}

int log_verdict(const source_name* record)
{
    if (record->first_dot <= 0 || record->last_dot < record->first_dot ||
        record->last_dot >= TEXT_SIZE)
        return VERDICT_NO_LOG;
    char work[TEXT_SIZE];
    plat_text_file log;
    // The longer name goes first: "paper.en.log" is tried before "paper.log".
    if (!open_log(work, record, record->last_dot, &log) &&
        !open_log(work, record, record->first_dot, &log))
        return VERDICT_NO_LOG;
    const int result = search_log(log, WINDOW_BLOCK);
    plat_text_close(log);
    return result;
}
