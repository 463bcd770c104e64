/*
 * Checks that file names Windows would alter are refused, and that a child process gets its
 * arguments and piped input unchanged.
 */
#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/test_core.h"

namespace {

TEST(WindowsFiles, DevicesAndNamesThatWindowsWouldChangeAreRefused) {
    const TempFolder folder;
    for (const char* name : {"nul", "a.", "a "})
        EXPECT_FALSE(Sys_OpenFile((folder.Path() / name).string(), "wb")) << name;
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(WindowsProcess, GetsItsArgumentsAndInputWithoutAShell) {
    const TempFolder folder;
    const std::string log = (folder.Path() / "log.txt").string();
    EXPECT_FALSE(Sys_StartProcess(std::vector<std::string>{"no such program"}, log));

    auto process = Sys_StartProcess(std::vector<std::string>{"find", "b & c"}, log);
    ASSERT_TRUE(process);
    // The bare b must not come back, which shows that find got "b & c" as one argument, ampersand
    // and spaces included.
    std::fputs("b\r\na b & c\r\n", process->input.get());
    Sys_FinishProcess(std::move(*process));
    EXPECT_EQ(Test_ReadText(log), "a b & c\r\n");
}

}  // namespace
