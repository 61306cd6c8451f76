// INI files of the posix backend over arbitrary file bytes, with one write
// of a section, key and value taken from the input.
//
// Input: [flags][section length][key length][value length], the section,
// key and value texts, then the file bytes. The texts are made into names
// a program would write: no line ends or NULs, no blanks at either end
// (the service trims those), a key without '=' that does not begin as a
// section header, a comment or a byte-order mark does, a value with no
// line end.
//
// Properties, for every file: nothing is read or written outside a caller's
// block, however small; a list that does not fit is its first bytes closed
// with two zeros; a list read from the file is the one its profile gives.
// For a file that the service reads back as it writes it (a nameless
// section or a name ending at a NUL after a blank is not):
// the write changes exactly one line, the key's first line in the
// section's first occurrence, or adds it at the section's end, or adds the
// section at the end of the file; read back, the section lists the key with
// the new value and every other key with its old one, and other sections
// keep their lists.
//
// Kills, when the high bit of the section length's byte is set: the write
// runs again on the file as it was, with the file system in memory marked
// at the store's first fault point in it, and the tree is then made what a
// kill there leaves. The file holds the old bytes or the new ones, whole.
#include <string.h>

#include <memory>
#include <string>

#include "fuzz_check.h"
#include "fuzz_file.h"
#include "memfs.h"
#include "platform.h"
#include "profile/profile.h"
#include "text/text.h"

static bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

static std::string clean_text(const std::string& raw, bool is_key)
{
    std::string text = raw;
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\0' || (is_key && c == '='))
            c = 'x';
    if (!text.empty() && is_blank(text[0]))
        text[0] = 'x';
    if (!text.empty() && is_blank(text.back()))
        text.back() = 'x';
    if (is_key && !text.empty() && (text[0] == '[' || text[0] == ';'))
        text[0] = 'k';
    // Nor may a key begin with the bytes of a UTF-8 byte-order mark: written
    // as the file's first line, it would read back as the mark.
    if (is_key && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text[0] = 'k';
    return text;
}

static bool same_line(const ini_line& a, const ini_line& b)
{
    return a.name == b.name && a.has_value == b.has_value && (!a.has_value || a.value == b.value);
}

static bool same_profile(const ini_profile& a, const ini_profile& b)
{
    if (a.utf8_mark != b.utf8_mark || a.utf16_mark != b.utf16_mark ||
        a.sections.size() != b.sections.size())
        return false;
    for (size_t i = 0; i < a.sections.size(); ++i) {
        const ini_section& x = a.sections[i];
        const ini_section& y = b.sections[i];
        if (x.name != y.name || x.lines.size() != y.lines.size())
            return false;
        for (size_t j = 0; j < x.lines.size(); ++j)
            if (!same_line(x.lines[j], y.lines[j]))
                return false;
    }
    return true;
}

// The profile with the one line the write should change or add.
static ini_profile expected_after_write(const ini_profile& before, const std::string& section,
                                        const std::string& key, const std::string& value)
{
    ini_profile after = before;
    ini_line written = {key, value, true};
    for (ini_section& s : after.sections) {
        if (!text_equal_ansi_nocase(s.name, section))
            continue;
        for (ini_line& line : s.lines) {
            if (text_equal_ansi_nocase(line.name, key)) {
                line.value = value;
                line.has_value = true;
                return after;
            }
        }
        s.lines.push_back(written);
        return after;
    }
    ini_section added;
    added.name = section;
    added.lines.push_back(written);
    after.sections.push_back(added);
    return after;
}

// A section list as the platform call gives it: the count it returns and
// the bytes it wrote up to the closing zero.
struct section_list {
    uint32_t count;
    std::string raw;
};

// Fills a block that a run uses again with what a new one holds, so that
// no byte a call leaves unwritten can pass for the last call's.
static void refill(char* block, uint32_t size)
{
    memset(block, 0xbe, size);
}

// Reads a section through the platform call into block, size bytes, which
// the list must fit in.
static void read_list(const char* file, const std::string& section, char* block, uint32_t size,
                      section_list* list)
{
    refill(block, size);
    uint32_t count = plat_ini_read_section(file, section.c_str(), block, size);
    FUZZ_CHECK(count < size - 2);
    FUZZ_CHECK(block[count] == '\0' && (count == 0 || block[count - 1] == '\0'));
    // Every listed line has a name or an '=': no string in it is empty.
    FUZZ_CHECK(count == 0 || block[0] != '\0');
    for (uint32_t i = 1; i < count; ++i)
        FUZZ_CHECK(block[i] != '\0' || block[i - 1] != '\0');
    list->count = count;
    list->raw.assign(block, count == 0 ? 2 : count + 1);
}

// The list read from the file is the one the profile of its bytes gives.
static void check_against_profile(const ini_profile& profile, const std::string& section,
                                  char* block, uint32_t size, const section_list& list)
{
    refill(block, size);
    uint32_t count = ini_copy_section(profile, section.c_str(), block, size);
    FUZZ_CHECK(count == list.count && memcmp(block, list.raw.data(), list.raw.size()) == 0);
}

// A small block gets the list's first bytes and two closing zeros.
static void check_small_read(const char* file, const std::string& section, uint32_t size,
                             const section_list& list)
{
    std::unique_ptr<char[]> block(new char[size == 0 ? 1 : size]);
    uint32_t count = plat_ini_read_section(file, section.c_str(), block.get(), size);
    const std::string& full = list.raw;
    const uint32_t full_count = list.count;
    if (full.size() < size) {
        FUZZ_CHECK(count == full_count && memcmp(block.get(), full.data(), full.size()) == 0);
    } else if (full_count == 0 || size < 2) {
        FUZZ_CHECK(count == 0);
    } else {
        FUZZ_CHECK(count == size - 2);
        FUZZ_CHECK(memcmp(block.get(), full.data(), size - 2) == 0);
        FUZZ_CHECK(block[size - 2] == '\0' && block[size - 1] == '\0');
    }
}

// The list the write should leave: the list before with the key's first
// entry given the new value, or with the key added at its end.
static std::string expected_list_after(const section_list& before, const std::string& key,
                                       const std::string& value)
{
    std::string expected;
    bool found = false;
    for (uint32_t at = 0; at < before.count;) {
        const std::string entry(before.raw.data() + at);
        const std::string name = entry.substr(0, entry.find('='));
        if (!found && text_equal_ansi_nocase(name, key)) {
            expected += name + "=" + value;
            found = true;
        } else {
            expected += entry;
        }
        expected.push_back('\0');
        at += (uint32_t)entry.size() + 1;
    }
    if (!found)
        expected += key + "=" + value + '\0';
    expected.push_back('\0');
    return expected;
}

// The write of key made again on the file's old bytes, with a kill at the
// first fault point it passes.
static void check_kill(const char* file, const uint8_t* old, size_t old_size,
                       const std::string& section, const std::string& key, const std::string& value)
{
    std::string written;
    FUZZ_CHECK(memfs_get_file(file, &written));
    fuzz_write_file("fz.ini", old, old_size);
    memfs_mark_at(1);
    FUZZ_CHECK(plat_ini_write(file, section.c_str(), key.c_str(), value.c_str()) == PLAT_OK);
    if (!memfs_go_to_mark())
        return;
    fuzz_sweep_after_kill(fuzz_scratch_dir());
    std::string left;
    FUZZ_CHECK(memfs_get_file(file, &left));
    FUZZ_CHECK(left == std::string((const char*)old, old_size) || left == written);
    // The write goes through afterwards, as a program run again makes it.
    FUZZ_CHECK(plat_ini_write(file, section.c_str(), key.c_str(), value.c_str()) == PLAT_OK);
    FUZZ_CHECK(memfs_get_file(file, &left) && left == written);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    size_t at = 4;
    std::string texts[3];
    for (int i = 0; i < 3; ++i) {
        size_t length = data[1 + i] % 32;
        length = length < size - at ? length : size - at;
        texts[i].assign((const char*)data + at, length);
        at += length;
    }
    const std::string section = clean_text(texts[0], false);
    const std::string key = clean_text(texts[1], true);
    const std::string value = clean_text(texts[2], false);
    const std::string bytes((const char*)data + at, size - at);

    ini_profile before;
    ini_parse(bytes, &before);
    ini_profile reread;
    ini_parse(ini_serialize(before), &reread);
    const bool stable = same_profile(before, reread);

    // In memory: the write changes exactly the expected line. It is made on
    // the profile read back, which is the one before when the file is
    // stable; an unstable file has no expected line.
    // The model below writes the code page text as it is, which is how a
    // file with no byte-order mark holds it. A marked file holds Unicode,
    // which code page text need not survive, and a write can make a mark
    // (a key whose name begins with one, at the start of an empty file):
    // the scenarios of marked files check those, here they are only read
    // and written.
    bool plain = !before.utf8_mark && !before.utf16_mark;
    if (stable) {
        ini_profile& written = reread;
        bool changed = ini_apply_write(&written, section.c_str(), key.c_str(), value.c_str());
        ini_profile after;
        ini_parse(ini_serialize(written), &after);
        plain = plain && !after.utf8_mark && !after.utf16_mark;
        if (plain) {
            ini_profile expected = expected_after_write(before, section, key, value);
            FUZZ_CHECK(same_profile(after, expected));
            FUZZ_CHECK(changed == !same_profile(before, expected));
        }
    }

    // Through the platform calls on a scratch file.
    const char* file = fuzz_write_file("fz.ini", data + at, size - at);
    std::string other_section = before.sections[data[0] % before.sections.size()].name;
    // Room for every list of the file before and after the write: a list
    // holds no more than the bytes of the file's lines, which the write
    // adds a line and a section header to. Twice that and some leaves the
    // check that the list fits to tell when it does not.
    const uint32_t room =
        (uint32_t)(2 * (bytes.size() + section.size() + key.size() + value.size()) + 1024);
    // One block for all the full reads: a run allocates it once.
    std::unique_ptr<char[]> block(new char[room]);
    section_list before_list, other_before, after_list, other_after;
    read_list(file, section, block.get(), room, &before_list);
    read_list(file, other_section, block.get(), room, &other_before);
    check_small_read(file, section, data[0] % 64, before_list);
    check_against_profile(before, section, block.get(), room, before_list);
    check_against_profile(before, other_section, block.get(), room, other_before);

    FUZZ_CHECK(plat_ini_write(file, section.c_str(), key.c_str(), value.c_str()) == PLAT_OK);
    read_list(file, section, block.get(), room, &after_list);
    read_list(file, other_section, block.get(), room, &other_after);
    check_small_read(file, section, data[0] % 64, after_list);
    if (data[1] & 0x80)
        check_kill(file, data + at, size - at, section, key, value);
    if (!stable || !plain)
        return 0;

    FUZZ_CHECK(after_list.raw == expected_list_after(before_list, key, value));
    if (!text_equal_ansi_nocase(other_section, section))
        FUZZ_CHECK(other_after.raw == other_before.raw && other_after.count == other_before.count);
    return 0;
}
