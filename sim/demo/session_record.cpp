/*
 * Maps one SessionRecord into anonymous shared memory on first use, so processes forked afterwards
 * read and write the same record; a failed mapping exits with status 1.
 */
#include "sim/demo/session_record.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace demo {

SessionRecord& shared_session_record() {
    static SessionRecord* record = [] {
        void* p = ::mmap(nullptr, sizeof(SessionRecord), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            std::perror("demo: cannot map the session record");
            std::exit(1);
        }
        return new (p) SessionRecord();
    }();
    return *record;
}

}  // namespace demo
