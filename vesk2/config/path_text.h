#pragma once
// Text and path helpers of the configuration: narrow text in the file-name code page, the
// absolute-path test and the join rule every path-taking function uses, and the regular-file test.
#include <string>
#include <string_view>

namespace vesk2 {

// Narrow text <-> wide text through the code page the Windows file functions use. Both throw
// std::runtime_error when the text cannot be represented (so a path is never silently changed).
std::wstring to_wide_fs(std::string_view text);
std::string to_narrow_fs(const std::wstring& text);
// The narrow form for messages: characters the code page lacks become '?'.
std::string display_narrow(const std::wstring& text);
// UTF-8 to wide, invalid sequences becoming U+FFFD.
std::wstring utf8_to_wide_lossy(std::string_view text);

// "X:\..." or "X:/..."; or, without a drive, a server root ("\\server") or one of the prefixes
// \\?\, \\.\ and \??\ (either slash kind).
bool is_absolute_path(const std::wstring& path);
// `right` joined to `left`: a different drive or server replaces `left`; a leading separator keeps
// only `left`'s drive or server; otherwise one backslash between them unless `left` ends in one.
std::wstring join_path(const std::wstring& left, const std::wstring& right);
// `text` unchanged when absolute, otherwise joined to `base`.
std::wstring resolve_against(const std::wstring& base, const std::wstring& text);

// True only for an existing regular file (not a folder, link or device). Missing files, folders,
// network paths and invalid names are false; any other file-system error throws.
bool names_regular_file(const std::wstring& path);

}  // namespace vesk2
