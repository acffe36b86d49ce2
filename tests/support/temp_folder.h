#pragma once
// A scratch folder on disk for the files a test lays out (scripts, ini files, library copies),
// removed with its contents at the end; its paths in host and in Windows form.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"

namespace kr_test {

class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/kr417-test-XXXXXX";
        if (::mkdtemp(name) == nullptr) std::abort();
        root_ = name;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path host(const std::string& relative) const { return root_ / relative; }
    // The Windows form of the folder or of a file in it ("Z:\tmp\..."), wide and in the ANSI code page.
    std::wstring win() const { return kr::winsim::windows_path(root_.string()); }
    std::wstring win(const std::string& relative) const { return kr::winsim::windows_path(host(relative).string()); }
    std::string win_ansi(const std::string& relative) const { return kr::platform::wide_to_ansi(win(relative)); }

    // Writes the bytes as they stand (no line-end conversion), making the folders on the way.
    void write(const std::string& relative, const std::string& content) const {
        std::filesystem::create_directories(host(relative).parent_path());
        std::ofstream(host(relative), std::ios::binary) << content;
    }
    void mkdir(const std::string& relative) const { std::filesystem::create_directories(host(relative)); }

private:
    std::filesystem::path root_;
};

}  // namespace kr_test
