#pragma once
// What a Windows path names, with the Windows rule for "not there": a missing file, a missing
// folder on the way, an unreachable network path and an invalid name all mean nothing is there;
// any other failure is an error the caller must not mistake for absence.
#include <stdexcept>
#include <string>

namespace kr::platform {

enum class FileKind { none, regular, directory, other };  // other: links, devices, reparse points

// Throws FileStatusError for failures other than the four "not there" errors.
FileKind file_kind(const std::wstring& windows_path);

class FileStatusError : public std::runtime_error {
public:
    FileStatusError(const std::string& text, unsigned long code) : std::runtime_error(text), code_(code) {}
    unsigned long code() const { return code_; }

private:
    unsigned long code_;
};

}  // namespace kr::platform
