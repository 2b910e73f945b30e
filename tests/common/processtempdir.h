#ifndef TAVELIN_TESTS_PROCESSTEMPDIR_H
#define TAVELIN_TESTS_PROCESSTEMPDIR_H

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

// A folder of this test process's own, made on first use under the system's temporary
// folder and removed with all it holds when the process ends. Fixed file names inside it
// cannot meet those of another process: ctest runs every case as a process of its own,
// several at a time, and other build trees run the same cases on the same machine, so
// "/tmp/<name>" would be written by one and read or removed by another.
// Returns the folder with a trailing '/', like testing::TempDir().
inline const std::string& processTempDir()
{
    struct folder {
        std::string path;
        folder()
        {
            std::string pattern = testing::TempDir() + "tavelin-test-XXXXXX";
            if (!mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a temporary folder under " + testing::TempDir());
            path = pattern + "/";
        }
        ~folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const folder made;
    return made.path;
}

#endif
