// The posix backend's registry tree against the behaviour of the Windows
// registry functions (as seen under Wine): sizes, order, case and the
// escaping that keeps every key name inside the tree.
#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mbtext.h"
#include "platform.h"
#include "posix_test_dir.h"

namespace {

// Output buffers are filled with this byte before a call, so a byte that still holds it afterwards
// was not written. It occurs in none of the expected outputs it guards.
const unsigned char SENTINEL = 0xbd;

// Gives a test the key HKCU\Software\Test, already created and open in key_, with its folder below
// key_dir_. A test can thus change the tree through the plat_reg functions and check the files on
// disk, or write the files and check what the functions report.
class PosixRegistry : public PosixStoreDir {
protected:
    void SetUp() override
    {
        PosixStoreDir::SetUp();
        ASSERT_EQ(plat_reg_create(PLAT_HKCU, "Software\\Test", &key_), PLAT_OK);
    }
    void TearDown() override
    {
        // The handle is closed before the base class tears down, the reverse of SetUp, so it does
        // not outlive the store it was opened in.
        plat_reg_close(key_);
        PosixStoreDir::TearDown();
    }
    // The fallback text keeps a file that is not there distinct from an empty one when tests
    // compare the result.
    std::string file(const std::string& relative) const
    {
        return read_file(relative, "<absent>");
    }
    // The size passed is that of the string, so a terminator is stored only if the caller put one
    // in: std::string("1\0", 2) stores two bytes, a plain "b" stores one. The ASSERT leaves just
    // this helper, so a test runs on after a failed store.
    void set(const char* name, uint32_t type, const std::string& data)
    {
        ASSERT_EQ(plat_reg_set_value(key_, name, type, data.data(), (uint32_t)data.size()), PLAT_OK)
            << name;
    }
    // Makes the missing keys along the path in one call and passes as well when the key exists
    // already, so tests can use it to create a key again under another spelling.
    void create(const char* path)
    {
        plat_key key;
        ASSERT_EQ(plat_reg_create(PLAT_HKCU, path, &key), PLAT_OK) << path;
        plat_reg_close(key);
    }
    // Lists names by counting the index up until the call returns something other than PLAT_OK. An
    // error therefore ends the list just as its natural end does, and shows up as missing names.
    std::vector<std::string> subkeys(plat_key key)
    {
        std::vector<std::string> names;
        char name[TEXT_SIZE];
        uint32_t length = sizeof name;
        for (uint32_t i = 0; plat_reg_enum_key(key, i, name, &length) == PLAT_OK; ++i) {
            names.push_back(name);
            // The call replaces the capacity with the length of the name it returned. Without this
            // reset a one-letter name would leave a capacity of 1 and the next name would not fit,
            // cutting the list short.
            length = sizeof name;
        }
        return names;
    }
    // Starts as nullptr because gtest runs TearDown even when the ASSERT in SetUp fails, and
    // TearDown would otherwise read an indeterminate handle.
    plat_key key_ = nullptr;
    // A key is a folder under its parent's folder, spelled as it was first created, and its values
    // are in a values.reg inside it.
    const std::string key_dir_ = "registry/HKEY_CURRENT_USER/Software/Test";
};

TEST_F(PosixRegistry, KeysMatchWithoutRegardToCaseAndKeepTheirOwn)
{
    create("Software\\Test\\MixedCase\\Inner");
    const struct {
        const char* path;
        int status;
    } cases[] = {
        {"software\\TEST\\mixedcase\\INNER", PLAT_OK},
        {"Software\\\\Test\\MixedCase\\\\Inner\\", PLAT_OK},   // empty names are skipped
        {"", PLAT_OK},                                         // the hive itself
        {"Software\\Test\\Missing", PLAT_NOT_FOUND},
        {"Software\\Test\\MixedCase\\Inner\\Deeper", PLAT_NOT_FOUND},
        {"\\Software\\Test", PLAT_BAD_NAME},
    };
    for (const auto& c : cases) {
        // Starts as a non-null pointer that is no real handle, so finding nullptr after a failed
        // open proves that the call cleared it.
        plat_key key = reinterpret_cast<plat_key>(&key_);
        EXPECT_EQ(plat_reg_open(PLAT_HKCU, c.path, &key), c.status) << c.path;
        if (c.status == PLAT_OK) {
            plat_reg_close(key);
        } else {
            EXPECT_EQ(key, nullptr) << c.path;
        }
    }
    // Creating again under another case finds the same key.
    create("SOFTWARE\\test\\MIXEDCASE");
    EXPECT_EQ(subkeys(key_), std::vector<std::string>{"MixedCase"});
    // A key that was created but never given a value has no values file.
    EXPECT_EQ(file(key_dir_ + "/MixedCase/Inner/values.reg"), "<absent>");
}

TEST_F(PosixRegistry, SubKeysEnumerateInLowerCaseOrder)
{
    for (const char* name : {"zeta", "Alpha", "beta", "_u", "B2", "[x"})
        create((std::string("Software\\Test\\") + name).c_str());
    // The order shows that names are compared in lower case: '[' is 0x5B and '_' is 0x5F, both
    // below 'a' at 0x61. Compared in upper case they would follow "zeta", since 'Z' is 0x5A. "B2"
    // precedes "beta" because '2' is below 'e'.
    EXPECT_EQ(subkeys(key_), (std::vector<std::string>{"[x", "_u", "Alpha", "B2", "beta", "zeta"}));

    char name[8];
    // The capacity counts the terminator but the returned length does not, so "Alpha" needs 6 and
    // reports 5. When the name does not fit, the length still reports 5 and the buffer becomes an
    // empty string, except at capacity 0, where nothing may be written. Past the last key the
    // length stays as passed in.
    const struct {
        uint32_t index, capacity;
        int status;
        uint32_t length;
        const char* text;
    } cases[] = {
        {2, 6, PLAT_OK, 5, "Alpha"},          // exactly fits with its terminator
        {2, 5, PLAT_MORE_DATA, 5, ""},        // one short
        {2, 0, PLAT_MORE_DATA, 5, nullptr},
        {6, 8, PLAT_NO_MORE_ITEMS, 8, ""},
    };
    for (const auto& c : cases) {
        memset(name, SENTINEL, sizeof name);
        uint32_t length = c.capacity;
        EXPECT_EQ(plat_reg_enum_key(key_, c.index, name, &length), c.status) << c.capacity;
        EXPECT_EQ(length, c.length) << c.capacity;
        if (c.text != nullptr) {
            EXPECT_STREQ(name, c.text) << c.capacity;
        } else {
            EXPECT_EQ((unsigned char)name[0], SENTINEL);
        }
    }
}

TEST_F(PosixRegistry, QueryValueReportsSizesAsWindowsDoes)
{
    // The size reported is the stored byte count, whatever the capacity: "abc" with its terminator
    // gives 4 on success, on PLAT_MORE_DATA and with no buffer. No terminator is added to that
    // count, so "bare" reports 1 even where a zero is written behind it.
    const struct {
        const char* name;
        uint32_t type;
        std::string stored;
        int capacity;              // -1: no data buffer
        int status;
        uint32_t size;
        std::string written;       // the bytes written; the rest stays untouched
    } cases[] = {
        {"sz", PLAT_REG_SZ, std::string("abc\0", 4), 20, PLAT_OK, 4, std::string("abc\0", 4)},
        {"sz", PLAT_REG_SZ, std::string("abc\0", 4), 4, PLAT_OK, 4, std::string("abc\0", 4)},
        {"sz", PLAT_REG_SZ, std::string("abc\0", 4), 3, PLAT_MORE_DATA, 4, ""},
        {"sz", PLAT_REG_SZ, std::string("abc\0", 4), -1, PLAT_OK, 4, ""},
        // Stored without terminator: returned as stored, with a zero behind
        // it only where the buffer has room.
        {"bare", PLAT_REG_SZ, "b", 20, PLAT_OK, 1, std::string("b\0", 2)},
        {"bare", PLAT_REG_SZ, "b", 1, PLAT_OK, 1, "b"},
        {"bare", PLAT_REG_SZ, "b", 0, PLAT_MORE_DATA, 1, ""},
        {"empty", PLAT_REG_SZ, "", 10, PLAT_OK, 0, ""},
        {"zero", PLAT_REG_SZ, std::string("\0", 1), 10, PLAT_OK, 1, std::string("\0", 1)},
        {"inner", PLAT_REG_SZ, std::string("a\0b\0", 4), 10, PLAT_OK, 4, std::string("a\0b\0", 4)},
        {"multi", PLAT_REG_MULTI_SZ, std::string("a\0b\0\0", 5), 10, PLAT_OK, 5, std::string("a\0b\0\0", 5)},
        {"path", PLAT_REG_EXPAND_SZ, std::string("%T%\\x\0", 7), 7, PLAT_OK, 7, std::string("%T%\\x\0", 7)},
        {"num", PLAT_REG_DWORD, std::string("\x0a\0\0\0", 4), 4, PLAT_OK, 4, std::string("\x0a\0\0\0", 4)},
        {"short", PLAT_REG_DWORD, std::string("\x01\0", 2), 10, PLAT_OK, 2, std::string("\x01\0", 2)},
        {"bin", PLAT_REG_BINARY, std::string("\0\xff\"\\", 4), 4, PLAT_OK, 4, std::string("\0\xff\"\\", 4)},
        {"bin", PLAT_REG_BINARY, std::string("\0\xff\"\\", 4), 3, PLAT_MORE_DATA, 4, ""},
        {"", PLAT_REG_SZ, std::string("default\0", 8), 20, PLAT_OK, 8, std::string("default\0", 8)},
    };
    for (const auto& c : cases) {
        set(c.name, c.type, c.stored);
        unsigned char data[32];
        memset(data, SENTINEL, sizeof data);
        // A capacity of -1 becomes 0xFFFFFFFF here and goes with a null buffer. Such a call is a
        // pure size query, and the number passed in has no effect on the result.
        uint32_t type = 99, size = (uint32_t)c.capacity;
        EXPECT_EQ(plat_reg_query_value(key_, c.name, &type, c.capacity < 0 ? nullptr : data, &size),
                  c.status) << c.name << " cap " << c.capacity;
        EXPECT_EQ(size, c.size) << c.name << " cap " << c.capacity;
        // Holds for the PLAT_MORE_DATA rows too: the type is reported even when the data does not
        // fit.
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(std::string((char*)data, c.written.size()), c.written) << c.name;
        // Checks the first byte after the expected output. For "bare" with capacity 1 that is
        // data[1], so a terminator written past the capacity would be caught. For PLAT_MORE_DATA
        // it is data[0], so no part of the value may be copied. The longest expected output is 8
        // bytes, well inside the 32.
        EXPECT_EQ(data[c.written.size()], SENTINEL) << c.name << " cap " << c.capacity;
    }
    // NULL and "" both name the default value.
    uint32_t size = 0;
    // The size goes in as 0 yet the result is PLAT_OK, because without a buffer nothing has to
    // fit. The 8 bytes are "default" and its terminator, stored by the last row of the table.
    EXPECT_EQ(plat_reg_query_value(key_, nullptr, nullptr, nullptr, &size), PLAT_OK);
    EXPECT_EQ(size, 8u);

    uint32_t type = 99;
    size = 4;
    // For a missing value the type is overwritten with PLAT_REG_NONE, while the size keeps the 4
    // it came in with.
    EXPECT_EQ(plat_reg_query_value(key_, "missing", &type, nullptr, &size), PLAT_NOT_FOUND);
    EXPECT_EQ(type, (uint32_t)PLAT_REG_NONE);
    EXPECT_EQ(size, 4u);
}

TEST_F(PosixRegistry, ValuesEnumerateInLowerCaseOrderWithSizeRules)
{
    set("abc", PLAT_REG_SZ, std::string("xyz\0", 4));
    set("_v", PLAT_REG_SZ, std::string("\0", 1));
    set("Bv", PLAT_REG_DWORD, std::string("\1\0\0\0", 4));
    set("ABC", PLAT_REG_SZ, std::string("new\0", 4));   // replaces, keeps "abc"

    // Name and data succeed or fail together: if either is one short, both needed lengths are
    // reported, the name becomes an empty string and the data stays untouched. The name length
    // leaves out the terminator, so "abc" needs a capacity of 4 and reports 3, while the data
    // length counts the stored terminator, giving 4 for "new".
    const struct {
        uint32_t index;
        uint32_t name_capacity;
        int data_capacity;         // -1: no data buffer
        int status;
        uint32_t name_length, data_length;
        const char* name;          // expected name; nullptr: left untouched
        std::string data;
    } cases[] = {
        {0, 20, 20, PLAT_OK, 2, 1, "_v", std::string("\0", 1)},
        {1, 4, 4, PLAT_OK, 3, 4, "abc", std::string("new\0", 4)},      // both exactly fit
        {1, 3, 4, PLAT_MORE_DATA, 3, 4, "", ""},                       // name one short
        {1, 4, 3, PLAT_MORE_DATA, 3, 4, "", ""},                       // data one short
        {1, 4, -1, PLAT_OK, 3, 4, "abc", ""},
        {1, 0, 20, PLAT_MORE_DATA, 3, 4, nullptr, ""},
        {2, 20, 20, PLAT_OK, 2, 4, "Bv", std::string("\1\0\0\0", 4)},
        {3, 20, 20, PLAT_NO_MORE_ITEMS, 20, 20, "", ""},
    };
    for (const auto& c : cases) {
        char name[32];
        unsigned char data[32];
        memset(name, SENTINEL, sizeof name);
        memset(data, SENTINEL, sizeof data);
        uint32_t name_length = c.name_capacity, data_length = (uint32_t)c.data_capacity, type = 99;
        EXPECT_EQ(plat_reg_enum_value(key_, c.index, name, &name_length, &type,
                                      c.data_capacity < 0 ? nullptr : data, &data_length),
                  c.status) << c.index << "/" << c.name_capacity << "/" << c.data_capacity;
        EXPECT_EQ(name_length, c.name_length) << c.index << "/" << c.name_capacity;
        // Without a data buffer the returned data length is not compared.
        if (c.data_capacity >= 0) {
            EXPECT_EQ(data_length, c.data_length) << c.index << "/" << c.data_capacity;
        }
        if (c.name != nullptr) {
            EXPECT_STREQ(name, c.name) << c.index << "/" << c.name_capacity;
        } else {
            EXPECT_EQ((unsigned char)name[0], SENTINEL);
        }
        EXPECT_EQ(std::string((char*)data, c.data.size()), c.data) << c.index;
        // In the rows that expect no data this is data[0], which shows that a name that is too
        // long also stops the data from being copied.
        EXPECT_EQ(data[c.data.size()], SENTINEL) << c.index << "/" << c.data_capacity;
    }
}

TEST_F(PosixRegistry, InfoCountsLengthsInUtf16Units)
{
    create("Software\\Test\\Alpha");
    create("Software\\Test\\b");
    set("aa", PLAT_REG_SZ, "b");                          // 1 character: 2 bytes
    set("x", PLAT_REG_SZ, std::string("a\0b\0", 4));      // 8 bytes
    set("m", PLAT_REG_MULTI_SZ, std::string("a\0b\0\0", 5));   // 10 bytes
    set("Long", PLAT_REG_BINARY, "123456789");            // 9 bytes as they are
    uint32_t subkeys, max_subkey, values, max_name, max_data;
    ASSERT_EQ(plat_reg_query_info(key_, &subkeys, &max_subkey, &values, &max_name, &max_data), PLAT_OK);
    EXPECT_EQ(subkeys, 2u);
    // The longest sub-key name is "Alpha", counted without a terminator.
    EXPECT_EQ(max_subkey, 5u);
    EXPECT_EQ(values, 4u);
    EXPECT_EQ(max_name, 4u);
    // Text counts two bytes a character here, so the 5 stored bytes of "m" become 10 and exceed
    // the 9 of the binary value. By stored bytes "Long" would be the largest, with 9.
    EXPECT_EQ(max_data, 10u);
    // Each output pointer may be null, so callers can ask for just the numbers they need.
    EXPECT_EQ(plat_reg_query_info(key_, nullptr, nullptr, nullptr, nullptr, nullptr), PLAT_OK);
}

TEST_F(PosixRegistry, DoubleByteNamesCountAsCharacters)
{
    if (mb_code_page() != 932)
        GTEST_SKIP() << "code page 932 only";
    // "アイ": four bytes, two characters; 0x5C as a second byte is no
    // separator ("ソ" is 0x83 0x5C).
    create("Software\\Test\\\x83\x41\x83\x43");
    create("Software\\Test\\\x83\x5C");
    set("\x83\x41", PLAT_REG_SZ, std::string("\x83\x41\x83\x43\0", 5));
    uint32_t max_subkey, max_name, max_data;
    ASSERT_EQ(plat_reg_query_info(key_, nullptr, &max_subkey, nullptr, &max_name, &max_data), PLAT_OK);
    EXPECT_EQ(max_subkey, 2u);
    EXPECT_EQ(max_name, 1u);
    // Two characters and the terminator make three UTF-16 units, 6 bytes, although 5 bytes were
    // stored in the code page.
    EXPECT_EQ(max_data, 6u);
    // The file holds UTF-8 whatever the code page: 0x83 0x41 is U+30A2, written as E3 82 A2. The
    // terminator is implied by the quoted form and is not written.
    EXPECT_EQ(file(key_dir_ + "/values.reg"), "\"\xE3\x82\xA2\"=\"\xE3\x82\xA2\xE3\x82\xA4\"\n");
    EXPECT_EQ(file(key_dir_ + "/\xE3\x82\xBD/values.reg"), "<absent>");
    EXPECT_EQ(subkeys(key_), (std::vector<std::string>{"\x83\x41\x83\x43", "\x83\x5C"}));
    // A lead byte without its second byte is no text of the code page.
    plat_key key;
    // Key names and value names are both checked, and the malformed name is refused, not stored
    // with a replacement character.
    EXPECT_EQ(plat_reg_create(PLAT_HKCU, "Software\\Test\\bad\x83", &key), PLAT_BAD_NAME);
    EXPECT_EQ(plat_reg_set_value(key_, "bad\x83", PLAT_REG_SZ, "x", 2), PLAT_BAD_NAME);
}

// Registry text crosses the code page as Windows converts it, never
// failing for text of the code page: bytes Windows maps by a table of its
// own, a pair that is no character (the default character U+30FB), and on
// the way back a character the code page lacks ('?', or the best fit:
// U+00A5 is a backslash).
TEST_F(PosixRegistry, CodePage932TextConvertsAsWindowsDoes)
{
    if (mb_code_page() != 932)
        GTEST_SKIP() << "code page 932 only";
    set("v\x80", PLAT_REG_SZ, std::string("\xA0\xFD\0", 3));
    set("w", PLAT_REG_SZ, std::string("\x81\x20x\0", 4));
    // Byte by byte: 0x80 becomes U+0080 (C2 80), 0xA0 becomes U+F8F0 (EF A3 B0) and 0xFD becomes
    // U+F8F1 (EF A3 B1). The pair 0x81 0x20 is no character and becomes U+30FB (E3 83 BB).
    EXPECT_EQ(file(key_dir_ + "/values.reg"),
              "\"v\xC2\x80\"=\"\xEF\xA3\xB0\xEF\xA3\xB1\"\n"
              "\"w\"=\"\xE3\x83\xBBx\"\n");
    char data[8];
    uint32_t size = sizeof data;
    ASSERT_EQ(plat_reg_query_value(key_, "v\x80", nullptr, data, &size), PLAT_OK);
    EXPECT_EQ(std::string(data, size), std::string("\xA0\xFD\0", 3));
    size = sizeof data;
    ASSERT_EQ(plat_reg_query_value(key_, "w", nullptr, data, &size), PLAT_OK);
    // The pair comes back as 0x81 0x45, the code page's own bytes for U+30FB. The replacement was
    // made when the value was stored, so the original 0x81 0x20 cannot be recovered.
    EXPECT_EQ(std::string(data, size), std::string("\x81\x45x\0", 4));

    // Names the code page lacks: a Korean value name, a key named ¥.
    make_file(key_dir_ + "/values.reg", "\"\xED\x95\x9C\xEA\xB8\x80\"=\"\xED\x95\x9C (a.fmt)\"\n");
    // Made directly on disk because code page 932 has no bytes for this name. Enumeration returns
    // its best fit, a lone backslash, which in a path would be a separator.
    make_dir(key_dir_ + "/\xC2\xA5");
    char name[16];
    uint32_t name_len = sizeof name;
    size = sizeof data + 4;
    char text[16];
    // key_ was open before values.reg was rewritten by hand, so this also shows that an open
    // handle picks up the new contents. Each Korean character turns into one '?', and the data is
    // 10 bytes: '?', the eight characters of " (a.fmt)" and the terminator.
    ASSERT_EQ(plat_reg_enum_value(key_, 0, name, &name_len, nullptr, text, &size), PLAT_OK);
    EXPECT_STREQ(name, "??");
    EXPECT_EQ(std::string(text, size), std::string("? (a.fmt)\0", 10));
    EXPECT_EQ(subkeys(key_), std::vector<std::string>{"\\"});
}

TEST_F(PosixRegistry, ValuesFileIsUtf8RegeditText)
{
    if (mb_code_page() != 1252)
        GTEST_SKIP() << "code page 1252 only";
    set(nullptr, PLAT_REG_SZ, std::string("d\0", 2));
    set("Caf\xe9", PLAT_REG_SZ, std::string("\"q\" \\ \xe9\0", 8));
    set("n", PLAT_REG_DWORD, std::string("\x0a\0\0\0", 4));
    set("bin", PLAT_REG_BINARY, std::string("\x01\xff", 2));
    set("bare", PLAT_REG_SZ, "\xe9");
    set("lines", PLAT_REG_SZ, std::string("a\r\nb\0", 5));
    set("multi", PLAT_REG_MULTI_SZ, std::string("a\0\0", 3));
    // A string is written in quotes only if that form can give back its exact bytes. "bare" lacks
    // a terminator and "lines" contains a line break, so both are written as hex(1), whose bytes
    // are UTF-8: 0xE9 becomes c3,a9. The default value is written as @ and sorts first as the
    // empty name. The dword bytes 0a 00 00 00 are little-endian, hence 0000000a.
    EXPECT_EQ(file(key_dir_ + "/values.reg"),
              "@=\"d\"\n"
              "\"bare\"=hex(1):c3,a9\n"
              "\"bin\"=hex:01,ff\n"
              "\"Caf\xc3\xa9\"=\"\\\"q\\\" \\\\ \xc3\xa9\"\n"
              "\"lines\"=hex(1):61,0d,0a,62,00\n"
              "\"multi\"=hex(7):61,00,00\n"
              "\"n\"=dword:0000000a\n");

    // A file written by hand: a header, comments, a continued hex list, a
    // broken line, a number and a byte cut short; names in any order.
    make_file(key_dir_ + "/values.reg",
              "REGEDIT4\r\n\r\n; notes\r\n\"z\"=\"last\"\r\n\"b\"=hex:01,\\\r\n  02,03\r\n"
              "\"broken\"=\"no end\r\n@=dword:00000007\r\n\"cut\"=dword:0000\r\n\"half\"=hex:01,0\r\n");
    // What is left of the handwritten file: "broken", "cut" and "half" are dropped whole, not read
    // in part, and a bad line does not stop the ones after it. The continued list joins to
    // 01,02,03. The values come out sorted, though "z" stands first in the file.
    const struct {
        const char* name;
        uint32_t type;
        std::string data;
    } cases[] = {
        {"", PLAT_REG_DWORD, std::string("\7\0\0\0", 4)},
        {"b", PLAT_REG_BINARY, "\1\2\3"},
        {"z", PLAT_REG_SZ, std::string("last\0", 5)},
    };
    uint32_t values;
    ASSERT_EQ(plat_reg_query_info(key_, nullptr, nullptr, &values, nullptr, nullptr), PLAT_OK);
    EXPECT_EQ(values, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        char name[16], data[16];
        uint32_t name_length = sizeof name, data_length = sizeof data, type;
        ASSERT_EQ(plat_reg_enum_value(key_, i, name, &name_length, &type, data, &data_length), PLAT_OK);
        EXPECT_STREQ(name, cases[i].name);
        EXPECT_EQ(type, cases[i].type) << i;
        EXPECT_EQ(std::string(data, data_length), cases[i].data) << i;
    }
}

TEST_F(PosixRegistry, EveryKeyNameStaysInsideItsParent)
{
    // Names that would go wrong if used directly as folder names: the parent and the folder
    // itself, a path separator, the values file in both spellings, text that looks like an escape
    // already, a hidden name and a control character.
    const char* const names[] = {"..", ".", "a/b", "values.reg", "VALUES.REG", "%41", ".hidden", "\x01"};
    for (const char* name : names)
        create((std::string("Software\\Test\\") + name).c_str());
    plat_key key;
    // If ".." reached the file system as it stands, this value would end up in
    // Software/values.reg, which is checked to be absent below.
    ASSERT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Test\\..", &key), PLAT_OK);
    ASSERT_EQ(plat_reg_set_value(key, "v", PLAT_REG_SZ, "x", 2), PLAT_OK);
    plat_reg_close(key);

    // Each is a key of its own (the two spellings of values.reg are one).
    EXPECT_EQ(subkeys(key_),
              (std::vector<std::string>{"\x01", "%41", ".", "..", ".hidden", "a/b", "values.reg"}));
    // Nothing appeared outside the parent's directory, and the parent's
    // own values file is still the file it was.
    EXPECT_EQ(file("registry/HKEY_CURRENT_USER/Software/values.reg"), "<absent>");
    EXPECT_EQ(file("a/b"), "<absent>");
    DIR* dir = opendir(native("registry/HKEY_CURRENT_USER/Software").c_str());
    ASSERT_NE(dir, nullptr);
    int entries = 0;
    // Names that start with a dot are not counted, which leaves out "." and "..". The one entry
    // expected is the folder Test.
    while (struct dirent* entry = readdir(dir))
        entries += entry->d_name[0] != '.';
    closedir(dir);
    EXPECT_EQ(entries, 1);
    set("own", PLAT_REG_SZ, std::string("y\0", 2));
    EXPECT_EQ(file(key_dir_ + "/values.reg"), "\"own\"=\"y\"\n");
}

TEST_F(PosixRegistry, DeleteFollowsWindowsRules)
{
    create("Software\\Test\\Parent\\Child");
    plat_key child;
    // Opened before the deletes so that a handle outlives its key.
    ASSERT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Test\\Parent\\Child", &child), PLAT_OK);
    ASSERT_EQ(plat_reg_set_value(child, "v", PLAT_REG_DWORD, "\1\0\0\0", 4), PLAT_OK);

    // The steps build on one another and must run in this order: the parent can be deleted only
    // once the child is gone. A trailing backslash is accepted, a leading one makes the name bad.
    const struct {
        const char* path;
        int status;
    } steps[] = {
        {"Software\\Test\\Parent", PLAT_ACCESS_DENIED},   // still has a sub-key
        {"software\\test\\parent\\CHILD", PLAT_OK},        // values go with it
        {"Software\\Test\\Parent\\Child", PLAT_NOT_FOUND},
        {"Software\\Test\\Parent\\", PLAT_OK},
        {"", PLAT_ACCESS_DENIED},                           // the hive itself
        {"\\Software", PLAT_BAD_NAME},
    };
    for (const auto& step : steps)
        EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, step.path), step.status) << step.path;

    // A handle to a deleted key fails cleanly and recreates nothing.
    uint32_t size = 4;
    EXPECT_NE(plat_reg_query_value(child, "v", nullptr, nullptr, &size), PLAT_OK);
    EXPECT_NE(plat_reg_set_value(child, "w", PLAT_REG_SZ, "x", 2), PLAT_OK);
    plat_reg_close(child);
    EXPECT_EQ(subkeys(key_), std::vector<std::string>{});

    set("a", PLAT_REG_SZ, std::string("1\0", 2));
    set("b", PLAT_REG_SZ, std::string("2\0", 2));
    EXPECT_EQ(plat_reg_delete_value(key_, "A"), PLAT_OK);
    EXPECT_EQ(plat_reg_delete_value(key_, "a"), PLAT_NOT_FOUND);
    // nullptr names the default value, which this key never had, so other values in the key do not
    // make the delete succeed.
    EXPECT_EQ(plat_reg_delete_value(key_, nullptr), PLAT_NOT_FOUND);
    EXPECT_EQ(file(key_dir_ + "/values.reg"), "\"b\"=\"2\"\n");
    EXPECT_EQ(plat_reg_delete_value(key_, "b"), PLAT_OK);
    // key_ is still open here, so TearDown closes a handle whose key is gone, as was done with
    // child above.
    EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, "Software\\Test"), PLAT_OK);
}

// A program opens the sub-keys of the key it worked below last from that
// key's folder, held open. Another program that deletes the key and makes
// it anew meanwhile, through the trash or with one rmdir, leaves that
// folder stale: what it held is gone, and what the new key holds is found.
TEST_F(PosixRegistry, SubKeysAreFoundWhereTheyStandAfterAnotherProgramsChanges)
{
    const struct {
        const char* how;
        bool with_value;   // a key with values goes through the trash
    } cases[] = {{"one rmdir", false}, {"through the trash", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        create("Software\\Test\\Box\\Old");
        if (c.with_value) {
            plat_key box;
            ASSERT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Test\\Box", &box), PLAT_OK);
            ASSERT_EQ(plat_reg_set_value(box, "v", PLAT_REG_SZ, "1", 2), PLAT_OK);
            plat_reg_close(box);
        }
        plat_key key;
        // Makes Box the key worked below last in this process, before the other process replaces
        // it.
        ASSERT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Test\\Box\\Old", &key), PLAT_OK);
        plat_reg_close(key);

        // The change has to come from another process: a delete made here would go through the
        // same memory that remembers the folder and could not leave it stale.
        pid_t other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            plat_key made;
            bool done = plat_reg_delete_key(PLAT_HKCU, "Software\\Test\\Box\\Old") == PLAT_OK &&
                        plat_reg_delete_key(PLAT_HKCU, "Software\\Test\\Box") == PLAT_OK &&
                        plat_reg_create(PLAT_HKCU, "Software\\Test\\Box\\New", &made) == PLAT_OK;
            // _exit ends the child without running the exit handlers or flushing the output
            // buffers it inherited from the test program. The handle in made ends with the
            // process.
            _exit(done ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(other, &status, 0), other);
        ASSERT_EQ(status, 0);

        EXPECT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Test\\Box\\Old", &key), PLAT_NOT_FOUND);
        ASSERT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Test\\Box\\New", &key), PLAT_OK);
        plat_reg_close(key);
        // Removes what the child made, inner key first, so that the next case starts from an empty
        // key. The repeated delete must notice that the key has gone.
        EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, "Software\\Test\\Box\\New"), PLAT_OK);
        EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, "Software\\Test\\Box\\New"), PLAT_NOT_FOUND);
        EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, "Software\\Test\\Box"), PLAT_OK);
        EXPECT_EQ(subkeys(key_), std::vector<std::string>{});
    }
}

TEST_F(PosixRegistry, WritesReplaceTheValuesFileWhole)
{
    set("a", PLAT_REG_SZ, std::string("1\0", 2));
    // A folder without write permission is read-only for root too.
    chmod(native(key_dir_).c_str(), 0555);
    // values.reg itself is still writable, but replacing it whole needs write permission on the
    // folder, so the change is refused and the old contents stay.
    EXPECT_EQ(plat_reg_set_value(key_, "b", PLAT_REG_SZ, "2", 2), PLAT_ACCESS_DENIED);
    chmod(native(key_dir_).c_str(), 0755);
    EXPECT_EQ(file(key_dir_ + "/values.reg"), "\"a\"=\"1\"\n");
    set("b", PLAT_REG_SZ, std::string("2\0", 2));
    DIR* dir = opendir(native(key_dir_).c_str());
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> entries;
    // Skips "." and ".." but keeps longer names that start with a dot, so a hidden temporary file
    // left behind by a write would show up in the list.
    while (struct dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.' || strlen(entry->d_name) > 2)
            entries.push_back(entry->d_name);
    closedir(dir);
    EXPECT_EQ(entries, std::vector<std::string>{"values.reg"});
}

TEST_F(PosixRegistry, MissingRootFailsCleanly)
{
    // The first root does not exist, the second is a plain file where a folder is needed. Both
    // must look like a key that is not found.
    for (const std::string& root : {native("nowhere"), native("registry/file")}) {
        make_file("registry/file");
        // Set after SetUp has already used the registry, so the calls below pass only if the root
        // is looked up again.
        setenv("QUILLBAY_REGISTRY", root.c_str(), 1);
        plat_key key = reinterpret_cast<plat_key>(&key_);
        EXPECT_EQ(plat_reg_open(PLAT_HKCU, "Software", &key), PLAT_NOT_FOUND) << root;
        EXPECT_EQ(key, nullptr);
        // Creating a key makes missing keys below the root but never the root itself, which the
        // check after the loop confirms for "nowhere".
        EXPECT_EQ(plat_reg_create(PLAT_HKLM, "Software\\New", &key), PLAT_NOT_FOUND) << root;
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, "Software"), PLAT_NOT_FOUND) << root;
    }
    EXPECT_EQ(file("nowhere"), "<absent>");
}

// Links below the registry root are no keys and no values files: nothing
// they point to is read, written or deleted.
TEST_F(PosixRegistry, LinksInsideTheTreeAreNeverFollowed)
{
    make_dir("outside");
    make_dir("outside/Victim");
    make_file("outside/Victim/values.reg", "\"v\"=\"kept\"\n");
    make_file("outside/values.reg", "\"w\"=\"kept\"\n");
    // The target holds a folder and values files shaped like real keys, so following the link
    // would make both paths below succeed.
    ASSERT_EQ(symlink(native("outside").c_str(), native(key_dir_ + "/Trap").c_str()), 0);
    create("Software\\Test\\Real");
    ASSERT_EQ(symlink(native("outside/values.reg").c_str(), native(key_dir_ + "/Real/values.reg").c_str()), 0);

    plat_key key = nullptr;
    for (const char* path : {"Software\\Test\\Trap", "Software\\Test\\Trap\\Victim"}) {
        EXPECT_EQ(plat_reg_open(PLAT_HKCU, path, &key), PLAT_NOT_FOUND) << path;
        // Just failure is required here, with no particular status, while open and delete must
        // report the key as not found.
        EXPECT_NE(plat_reg_create(PLAT_HKCU, path, &key), PLAT_OK) << path;
        EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, path), PLAT_NOT_FOUND) << path;
    }
    EXPECT_EQ(subkeys(key_), std::vector<std::string>{"Real"});

    ASSERT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Test\\Real", &key), PLAT_OK);
    uint32_t size = 0, values = 9;
    EXPECT_EQ(plat_reg_query_value(key, "w", nullptr, nullptr, &size), PLAT_NOT_FOUND);
    EXPECT_EQ(plat_reg_query_info(key, nullptr, nullptr, &values, nullptr, nullptr), PLAT_OK);
    EXPECT_EQ(values, 0u);
    // The write must neither go through the link nor put a new file in its place.
    EXPECT_EQ(plat_reg_set_value(key, "x", PLAT_REG_SZ, "1", 2), PLAT_ACCESS_DENIED);
    plat_reg_close(key);
    // The linked values file does not block the delete. The link goes with the key, and the file
    // it points to must still be there afterwards.
    EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, "Software\\Test\\Real"), PLAT_OK);

    EXPECT_EQ(file("outside/Victim/values.reg"), "\"v\"=\"kept\"\n");
    EXPECT_EQ(file("outside/values.reg"), "\"w\"=\"kept\"\n");
}

// An open asks for all access rights: a key whose folder or values file
// may not be written is refused, and so is its delete, which leaves it
// whole.
TEST_F(PosixRegistry, ReadOnlyKeysRefuseAllAccessAndDelete)
{
    create("Software\\Test\\Locked");
    plat_key key;
    ASSERT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Test\\Locked", &key), PLAT_OK);
    ASSERT_EQ(plat_reg_set_value(key, "v", PLAT_REG_SZ, "1", 2), PLAT_OK);
    plat_reg_close(key);
    const std::string dir = native(key_dir_ + "/Locked");
    // The two places where write permission can be missing: an empty path means the key's folder,
    // the other its values file.
    const struct {
        const char* path;
        mode_t mode;
    } cases[] = {{"", 0555}, {"/values.reg", 0444}};
    for (const auto& c : cases) {
        chmod((dir + c.path).c_str(), c.mode);
        key = nullptr;
        EXPECT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Test\\Locked", &key), PLAT_ACCESS_DENIED) << c.path;
        EXPECT_EQ(key, nullptr);
        // Creating a key that exists opens it, here under another spelling, so it meets the same
        // refusal as an open.
        EXPECT_EQ(plat_reg_create(PLAT_HKCU, "software\\test\\LOCKED", &key), PLAT_ACCESS_DENIED) << c.path;
        if (c.path[0] == '\0') {
            EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, "Software\\Test\\Locked"), PLAT_ACCESS_DENIED);
        }
        EXPECT_EQ(file(key_dir_ + "/Locked/values.reg"), "\"v\"=\"1\"\n") << c.path;
        // Permissions are put back before the next case so that each one tests a single cause, and
        // so that the final delete can succeed.
        chmod((dir + c.path).c_str(), c.path[0] == '\0' ? 0755 : 0644);
    }
    EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, "Software\\Test\\Locked"), PLAT_OK);
    // The delete leaves nothing behind in the parent, hidden or not.
    DIR* parent = opendir(native(key_dir_).c_str());
    ASSERT_NE(parent, nullptr);
    std::vector<std::string> entries;
    while (struct dirent* entry = readdir(parent))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            entries.push_back(entry->d_name);
    closedir(parent);
    EXPECT_EQ(entries, std::vector<std::string>{});
}

// A key with many values is changed by appending lines: the values stay
// what they are to every handle, a later handle and another handle's
// cache alike, and the file is written whole again before it doubles.
TEST_F(PosixRegistry, AppendedChangesReadBackAndStayBounded)
{
    // Opened and queried while the key is still empty, so that this handle has old contents to
    // hold on to when the values change through key_.
    plat_key other;
    ASSERT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Test", &other), PLAT_OK);
    uint32_t count = 0;
    ASSERT_EQ(plat_reg_query_info(other, nullptr, nullptr, &count, nullptr, nullptr), PLAT_OK);
    EXPECT_EQ(count, 0u);
    for (int round = 0; round < 5; ++round)
        for (int i = 0; i < 40; ++i) {
            std::string name = "v" + std::to_string(i);
            set(name.c_str(), PLAT_REG_SZ, std::to_string(round) + std::string(1, '\0'));
            // Never more than two lines a value, after any change: a file
            // written whole counts its lines from there.
            std::string text = file(key_dir_ + "/values.reg");
            // In the first round i + 1 values exist after step i, later there are 40. The first
            // write may thus leave at most 2 lines and a write in a later round at most 80.
            size_t values = round == 0 ? (size_t)i + 1 : 40;
            ASSERT_LE((size_t)std::count(text.begin(), text.end(), '\n'), 2 * values)
                << "round " << round << ", value " << i;
        }
    ASSERT_EQ(plat_reg_delete_value(key_, "V7"), PLAT_OK);
    set("new", PLAT_REG_DWORD, std::string("\1\0\0\0", 4));
    std::string text = file(key_dir_ + "/values.reg");
    size_t lines = (size_t)std::count(text.begin(), text.end(), '\n');
    // Two lines for each of the 40 values, and one more for the deletion.
    EXPECT_LE(lines, 2u * 40 + 1);
    // A deletion is a line of its own with '-' as the data. It carries the caller's spelling,
    // "V7", and still removes the value stored as "v7".
    EXPECT_NE(text.find("\"V7\"=-\n"), std::string::npos) << "the delete was appended";

    plat_key fresh;
    ASSERT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Test", &fresh), PLAT_OK);
    // The handle that made the changes, one that had read the key before them and one opened after
    // them must agree. The 40 values are the original 40 without "v7" and with "new", and "4"
    // comes from the last round.
    for (plat_key reader : {key_, other, fresh}) {
        ASSERT_EQ(plat_reg_query_info(reader, nullptr, nullptr, &count, nullptr, nullptr), PLAT_OK);
        EXPECT_EQ(count, 40u);
        char data[8];
        uint32_t size = sizeof data;
        EXPECT_EQ(plat_reg_query_value(reader, "v39", nullptr, data, &size), PLAT_OK);
        EXPECT_STREQ(data, "4");
        size = sizeof data;
        EXPECT_EQ(plat_reg_query_value(reader, "v7", nullptr, data, &size), PLAT_NOT_FOUND);
        // Enumeration in order, the sorted place of "new" included.
        std::vector<std::string> names;
        char name[16];
        uint32_t length = sizeof name;
        for (uint32_t i = 0; plat_reg_enum_value(reader, i, name, &length, nullptr, nullptr, nullptr) == PLAT_OK; ++i) {
            names.push_back(name);
            length = sizeof name;
        }
        ASSERT_EQ(names.size(), 40u);
        EXPECT_EQ(names[0], "new");
        EXPECT_EQ(names[1], "v0");
        // Names are ordered as text and not by number, so "v39" comes before "v4" and "v9" is
        // last.
        EXPECT_EQ(names[39], "v9");
    }
    plat_reg_close(fresh);
    plat_reg_close(other);
}

}  // namespace
#endif
