#pragma once
// A scratch folder for ini files and library copies, removed with its contents at the end.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"

namespace memvise_test {

class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/memvise-test-XXXXXX";
        if (::mkdtemp(name) != nullptr) path_ = name;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes the bytes as they stand (no line-end conversion) and returns the file's Windows path.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return windows(name);
    }
    // The Windows path (ANSI) of a file in the folder.
    std::string windows(const std::string& name) const {
        return kr::platform::wide_to_ansi(kr::winsim::windows_path((path_ / name).string()));
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace memvise_test
