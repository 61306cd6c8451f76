// Many processes changing one registry key and one INI file at once, each
// its own value and its own key: every change must survive, as it does on
// Windows. Not timed; the processes are released together to make the
// read-modify-replace races as likely as they can be.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform.h"
#include "posix_test_dir.h"

namespace {

const int WRITERS = 50;
const int ROUNDS = 20;

class PosixStoreConcurrency : public PosixStoreDir {};

// One writer: waits for the start, then sets its value and its INI key.
// Some writers add a second value later, so that a key grown past the size
// that is rewritten whole gets appended lines and rewrites while others
// still write.
void run_writer(int start_fd, const std::string& key_path, const std::string& ini, int id)
{
    char go;
    if (read(start_fd, &go, 1) < 0)
        _exit(3);
    std::string name = "value" + std::to_string(id);
    std::string data = "data" + std::to_string(id);
    plat_key key;
    if (plat_reg_create(PLAT_HKCU, key_path.c_str(), &key) != PLAT_OK)
        _exit(1);
    int status = plat_reg_set_value(key, name.c_str(), PLAT_REG_SZ, data.c_str(), (uint32_t)data.size() + 1);
    if (status == PLAT_OK && id % 5 == 0)
        status = plat_reg_set_value(key, (name + "b").c_str(), PLAT_REG_SZ, "b", 2);
    plat_reg_close(key);
    if (status != PLAT_OK)
        _exit(1);
    std::string ini_key = "key" + std::to_string(id);
    if (plat_ini_write(ini.c_str(), "Results", ini_key.c_str(), data.c_str()) != PLAT_OK)
        _exit(2);
    _exit(0);
}

TEST_F(PosixStoreConcurrency, EveryWriterKeepsItsValueAndItsKey)
{
    for (int round = 0; round < ROUNDS; ++round) {
        std::string key_path = "Software\\Race\\Round" + std::to_string(round);
        std::string ini = windows("round" + std::to_string(round) + ".ini");
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t writers[WRITERS];
        for (int id = 0; id < WRITERS; ++id) {
            writers[id] = fork();
            ASSERT_GE(writers[id], 0);
            if (writers[id] == 0) {
                close(start[1]);
                run_writer(start[0], key_path, ini, id);
            }
        }
        close(start[0]);
        close(start[1]);   // every writer's read returns at once
        for (int id = 0; id < WRITERS; ++id) {
            int status = -1;
            ASSERT_EQ(waitpid(writers[id], &status, 0), writers[id]);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << id;
        }

        plat_key key;
        ASSERT_EQ(plat_reg_open(PLAT_HKCU, key_path.c_str(), &key), PLAT_OK);
        uint32_t values = 0;
        ASSERT_EQ(plat_reg_query_info(key, nullptr, nullptr, &values, nullptr, nullptr), PLAT_OK);
        EXPECT_EQ(values, (uint32_t)(WRITERS + WRITERS / 5)) << "round " << round;
        for (int id = 0; id < WRITERS; ++id) {
            char data[32];
            uint32_t size = sizeof data;
            std::string name = "value" + std::to_string(id);
            ASSERT_EQ(plat_reg_query_value(key, name.c_str(), nullptr, data, &size), PLAT_OK)
                << "round " << round << " " << name;
            EXPECT_EQ(std::string(data), "data" + std::to_string(id));
        }
        plat_reg_close(key);

        static char block[8192];
        plat_ini_read_section(ini.c_str(), "Results", block, sizeof block);
        int keys = 0;
        for (const char* line = block; *line; line += strlen(line) + 1) {
            int id = atoi(line + 3);
            EXPECT_EQ(std::string(line), "key" + std::to_string(id) + "=data" + std::to_string(id));
            ++keys;
        }
        EXPECT_EQ(keys, WRITERS) << "round " << round;
    }
}

}  // namespace
#endif
