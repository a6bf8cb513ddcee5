#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Desktop/XdgDesktopWorkspace.hpp"

namespace brimlatch {
namespace {

TEST(XdgDesktopWorkspace, FileURIsEncodeEverythingThatCouldEndAnArgument) {
    EXPECT_EQ(XdgDesktopWorkspace::fileURI("/home/u/My Notes/a.txt"),
              "file:///home/u/My%20Notes/a.txt");
    EXPECT_EQ(XdgDesktopWorkspace::fileURI("/tmp/it's, \"x\"\\]"),
              "file:///tmp/it%27s%2C%20%22x%22%5C%5D");
    EXPECT_EQ(XdgDesktopWorkspace::fileURI("/tmp/caf\xc3\xa9"), "file:///tmp/caf%C3%A9");
    EXPECT_EQ(XdgDesktopWorkspace::fileURI("/-rf"), "file:///-rf");
}

TEST(XdgDesktopWorkspace, TheFileManagerIsAskedForTheOneItem) {
    auto arguments = XdgDesktopWorkspace::showItemsArguments("/tmp/a b'");
    ASSERT_EQ(arguments.size(), 10u);
    EXPECT_EQ(arguments[7], "org.freedesktop.FileManager1.ShowItems");
    EXPECT_EQ(arguments[8], "['file:///tmp/a%20b%27']");
    EXPECT_EQ(arguments[9], "");
}

TEST(XdgDesktopWorkspace, TheParentFolderIsWhatOpensWithoutAFileManager) {
    EXPECT_EQ(XdgDesktopWorkspace::parentFolder("/home/u/file.txt"), "/home/u");
    EXPECT_EQ(XdgDesktopWorkspace::parentFolder("/home/u/folder/"), "/home/u");
    EXPECT_EQ(XdgDesktopWorkspace::parentFolder("/top"), "/");
    EXPECT_EQ(XdgDesktopWorkspace::parentFolder("/"), "/");
}

}  // namespace
}  // namespace brimlatch
