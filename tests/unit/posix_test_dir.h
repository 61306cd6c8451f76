// A fresh, empty directory that a test works in as its current directory,
// so that the files it makes are named by plain relative names; removed
// with everything in it afterwards. Also the file helpers the tests share.
#ifndef QUILLBAY_POSIX_TEST_DIR_H
#define QUILLBAY_POSIX_TEST_DIR_H
#ifndef _WIN32

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "../read_whole_file.h"

// Writes bytes exactly as given (no newline conversion), making the
// directories on the way.
inline void write_file(const std::string& name, const std::string& bytes)
{
    std::filesystem::path path(name);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    FILE* out = fopen(name.c_str(), "wb");
    ASSERT_NE(out, nullptr) << name;
    size_t written = fwrite(bytes.data(), 1, bytes.size(), out);
    ASSERT_EQ(fclose(out), 0) << name;
    ASSERT_EQ(written, bytes.size()) << name;
}

// Sets both the access and the modification time.
inline void set_mtime(const std::string& name, time_t seconds)
{
    struct utimbuf times = {seconds, seconds};
    ASSERT_EQ(utime(name.c_str(), &times), 0) << name;
}

class PosixTempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qbtestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
        ASSERT_EQ(chdir(root_.c_str()), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(saved_cwd_), 0);
        // A test may have taken the rights away to see a failure.
        std::error_code ignored;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    // The native path of a name below the directory.
    std::string native(const std::string& relative) const { return root_ + "/" + relative; }
    // The same as the Windows program sees it: Z:\tmp\qbtest...\relative.
    std::string windows(const std::string& relative = "") const
    {
        std::string path = "Z:" + root_ + (relative.empty() ? "" : "/" + relative);
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }
    void make_dir(const std::string& relative) const
    {
        ASSERT_EQ(mkdir(native(relative).c_str(), 0755), 0) << relative;
    }
    void make_file(const std::string& relative, const std::string& content = "",
                   int mode = 0644) const
    {
        FILE* f = fopen(native(relative).c_str(), "wb");
        ASSERT_NE(f, nullptr) << relative;
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
        chmod(native(relative).c_str(), mode);
    }
    // The bytes of a file below the directory, or absent when there is none.
    std::string read_file(const std::string& relative, const std::string& absent) const
    {
        std::string text;
        return read_whole_file(native(relative), &text) ? text : absent;
    }

    std::string root_;
    char saved_cwd_[4096];
};

// A PosixTempDir with the store of the backend inside it: an empty
// registry root and Windows directory, named through the environment as a
// program finds them, and no store fault asked for. Every test of the
// registry and the INI files starts here.
class PosixStoreDir : public PosixTempDir {
protected:
    void SetUp() override
    {
        PosixTempDir::SetUp();
        make_dir("registry");
        make_dir("windows");
        setenv("QUILLBAY_REGISTRY", native("registry").c_str(), 1);
        setenv("QUILLBAY_WINDIR", native("windows").c_str(), 1);
        unsetenv("QUILLBAY_STORE_FAULT");
    }
    void TearDown() override
    {
        unsetenv("QUILLBAY_REGISTRY");
        unsetenv("QUILLBAY_WINDIR");
        PosixTempDir::TearDown();
    }
};

#endif
#endif
