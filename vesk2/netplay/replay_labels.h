#pragma once
// Replay version labels: replays of matches with an added character carry this installation's
// version record, the host plays such replays back, and the replay menu prefixes each entry
// with its version and colours those this installation cannot replay faithfully.
#include <cstdint>

#include "platform/win.h"
#include "vesk2/roster/character.h"
#include "vesk2/version.h"

namespace vesk2 {

// The two sides' ids of the last header read, and the version record of the entry being listed.
extern int32_t replay_p1_id;
extern int32_t replay_p2_id;
extern version_s replay_record;

inline constexpr size_t kLabelBufferSize = 2024;
// The last label made; the host's label pointer is set to it.
extern char replay_label[kLabelBufferSize];

// True when `record` replays the same as this installation for character `id`, judged by its
// changelog.
bool replay_compatible(Character id, const version_s& record);
// "[VESK] " + the label the pointer shows; the pointer is set to the label buffer.
void label_host_replay(const char** label);
// "[VESK2 v<major>.<minor><letter>] " + the label; the pointer is set to the label buffer.
void label_vesk_replay(const char** label, const version_s& record);

// The host's ReadFile call for a replay header, with ReadFile's signature: reads the 64-byte
// header, hands the caller its first bytes and keeps the two character ids.
BOOL WINAPI __attribute__((force_align_arg_pointer))
replay_header_read(HANDLE file, LPVOID buffer, DWORD count, LPDWORD bytes_read, LPVOID overlapped) noexcept;

// Queues the four jumps and the header-read call in the replay group and writes them.
void install_replay_hooks();

}  // namespace vesk2
