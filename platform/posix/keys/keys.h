// Internal to the posix backend, the keys wing: registry keys as a tree of
// folders, their values files, the values of an open key, and the trash
// that deleted keys are taken apart in. Stands on the store and text wings.
// Files: tree.cpp (the key tree and key-name escaping), values_file.cpp,
// value_cache.cpp, trash.cpp and delete.cpp.
#ifndef QUILLBAY_POSIX_KEYS_H
#define QUILLBAY_POSIX_KEYS_H
#ifndef _WIN32

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "platform.h"

// Registry keys as directories. Below the registry root, HKEY_CURRENT_USER
// and HKEY_LOCAL_MACHINE; below them one directory per key, named by the
// key's name in UTF-8 with the bytes that cannot or must not appear in a
// directory name escaped as %XX. Names are matched without regard to case and
// keep the case they were created with. The tree is walked folder by folder
// through open folders, and no link below the registry root is ever followed:
// a link is no key.

// The name of a key's values file inside its directory.
extern const char REG_VALUES_FILE[];

// The directory name for a key name (UTF-8), and back. '%', '/', control
// bytes and a leading '.' are escaped, so "." and ".." cannot climb out of
// the tree and no key can look like the values file or a temporary file.
std::string reg_escape_name(const std::string& utf8);
// False for a directory entry that is no key (the values file, a dot file).
bool reg_unescape_name(const char* entry, std::string* utf8);

// The folder of a hive, open; made when the registry root lacks it.
// reg_hive_fd lends the process's own open folder (never to be closed or
// locked); reg_open_hive opens it afresh for the caller.
int reg_hive_fd(plat_root root, int* fd);
int reg_open_hive(plat_root root, int* fd);

// The folder of root\path (an ANSI path, '\' between names, empty names
// skipped, no leading '\'), open as *dir_fd. With create, missing keys are
// made on the way, each under its parent's lock after a fresh look for the
// name in any case. When parent_fd is not NULL it receives the open parent
// folder (-1 for a hive) and *entry the key's directory name in it.
// PLAT_NOT_FOUND for a missing key or registry root, PLAT_BAD_NAME for a
// name the code page or the file system cannot carry. A key below the
// parent of the key walked to last is opened from that parent's folder,
// which the process holds open, and walked to from the hive when it is not
// found there.
int reg_open_key_dir(plat_root root, const char* path, bool create, int* dir_fd,
                     int* parent_fd, std::string* entry);

// Whether the open folder dir_fd still stands at entry in parent_fd (-1:
// a hive, which always stands): a deleted key's folder has been removed or
// moved to the trash.
bool reg_folder_stands(int parent_fd, const std::string& entry, int dir_fd);

struct reg_subkey {
    std::string name;    // UTF-8
    std::string entry;   // the directory name
};

// The sub-keys of an open key folder in the order Windows enumerates them:
// sorted by their lower-cased names.
int reg_list_subkeys(int dir_fd, std::vector<reg_subkey>* subkeys);

// The values of one registry key, kept in the key directory's values file
// with one value a line in the syntax of a REGEDIT4 export:
//   "Name"="text"        a string with its terminator ('\' and '"' escaped)
//   @=...                the unnamed default value
//   "Name"=dword:0000000a
//   "Name"=hex:01,02     binary data
//   "Name"=hex(7):...    any other type, or a string the quoted form cannot
//                        carry (no terminator, zeros or line ends inside)
// Names and string data are UTF-8 in the file (as a user edits it), bytes of
// other types as they are; a control byte in a quoted text is written \xHH.
// A line counts only whole, so that what a killed or failed writer left is
// never taken for a value: a dword needs all 8 digits and a hex byte both
// of its 2, and only a hex list goes on over a line ending in '\' after a
// comma, up to a line that starts a new value. A last line without its
// line end is what a killed append leaves: it counts only when no cut can
// have made it (a string closed by its quote, a whole dword, a deletion),
// and a hex list there, which a cut between two bytes leaves valid, never
// does. A file may start with a UTF-8 byte-order mark (Notepad writes one).
// Lines that hold no value (a REGEDIT4 header, comments, a line the store
// cannot read) are kept and written back where they stood: the lines
// before the first value stay at the top, any other run of them stays just
// before the value line that followed it, and those after the last value
// stay at the end. A file written whole has its lines sorted by name
// without regard to case, the order in which Windows enumerates values. A
// change to a key with many values is appended instead, so that a run that
// sets n values writes O(n) lines and not O(n^2):
//   "Name"=...           a later line for a name wins over an earlier one
//   "Name"=-             the value is deleted (as in a REGEDIT4 import)
// and the file is written whole again, sorted, once the appended lines
// outnumber the values.

struct reg_value {
    std::string name;   // UTF-8; empty for the default value
    uint32_t type;
    std::string data;   // UTF-8 for the string types, else the bytes
};

bool reg_is_string_type(uint32_t type);

// One line of the values file, without its line end; false for a line that
// holds no value (a header, a comment, a broken line).
bool reg_parse_value(const std::string& line, reg_value* value);
std::string reg_format_value(const reg_value& value);

// A deletion line, and back.
bool reg_parse_deletion(const std::string& line, std::string* name);
std::string reg_format_deletion(const std::string& name);

// The values of a key by their names folded to lower case: one entry per
// name whatever its case, in the order Windows enumerates them.
typedef std::map<std::u32string, reg_value> reg_value_map;

// What a values file holds beside its values, so that a rewrite loses
// nothing a person put there.
struct reg_file_notes {
    std::string mark;   // the byte-order mark the file starts with, if any
    std::string head;   // the lines before the first value line
    // The lines just before a value's line, by the value's folded name;
    // those of a value since deleted go before the next value written.
    std::map<std::u32string, std::string> before;
    std::string tail;   // the lines after the last value line
};

// The values a values file holds; *lines (may be NULL) counts its value and
// deletion lines, which tells how much an append has grown it; *notes (may
// be NULL) receives the rest.
void reg_parse_values(const std::string& bytes, reg_value_map* values, size_t* lines,
                      reg_file_notes* notes = NULL);
// The file written whole: one sorted line each, with the notes put back.
std::string reg_format_values(const reg_value_map& values, const reg_file_notes* notes = NULL);

// The values of one open key, loaded once and kept with the handle. Before
// each use the values file is compared with the one loaded (the same file,
// size and times), so a change by another process is seen without reading an
// unchanged file again. Every change takes the key folder's lock, looks at
// the file afresh, and then either appends its line or replaces the file
// whole: a value another process set in between is never lost.

struct reg_value_cache {
    reg_value_map values;
    reg_file_notes notes;   // the file's lines that hold no value
    bool loaded;
    // The values file as loaded, held open so that its inode cannot pass to
    // another file while the cache still trusts it; -1 for no file.
    int file_fd;
    struct stat stamp;
    size_t file_lines;     // value and deletion lines in the file
    bool ragged_end;       // the file ends in a line without its line end
    unsigned generation;   // changes whenever values may have changed
};

void reg_cache_init(reg_value_cache* cache);
void reg_cache_release(reg_value_cache* cache);

// Brings the values up to date with the key folder dir_fd. PLAT_NOT_FOUND
// once the key has been deleted.
int reg_cache_refresh(int dir_fd, reg_value_cache* cache);

// Sets a value, or deletes the value of that name (PLAT_NOT_FOUND when
// there is none). PLAT_ACCESS_DENIED for a key that may not be written.
int reg_cache_set(int dir_fd, reg_value_cache* cache, const reg_value& value);
int reg_cache_delete(int dir_fd, reg_value_cache* cache, const std::string& name);

// Whether the key folder and its values file may be written.
bool reg_key_writable(int dir_fd);

// The trash folder of a hive, ".trash" in the hive's folder. A deleted key's
// folder is moved there in one rename, which takes the key out of the tree at
// once, and is emptied and removed there; what a killed delete leaves in it
// is removed by the next program that deletes or creates a key in that hive.
// Its dot keeps it out of every listing of keys.

// The trash folder in the hive folder hive_fd, open (made when missing).
// The trash works in the hive folder it is given and knows nothing of
// the registry root.
int reg_trash_open(int hive_fd, int* trash_fd);

// A key's folder that a failed delete could not put back is kept in the
// trash under this prefix, for a person to look at: no sweep removes it.
static const char REG_TRASH_KEPT[] = "kept.";

// Removes everything in the trash but what is kept; the caller holds the
// trash's lock.
void reg_trash_empty(int trash_fd);

// Empties the trash when a killed delete left anything in it; the caller
// holds the trash's lock.
void reg_trash_empty_leftovers(int trash_fd);

// Empties the trash of the hive folder hive_fd when anything is left in
// it; takes the lock.
void reg_trash_sweep(int hive_fd);

// A name for one folder in the trash, of this process alone.
std::string reg_trash_name();

// Deletes the key root\path, which must hold no sub-key
// (PLAT_ACCESS_DENIED then, as for a hive itself or a read-only key).
int reg_delete_key(plat_root root, const char* path);

#endif
#endif
