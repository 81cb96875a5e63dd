#pragma once

// What the crashing process sends to the crash handler over their socket.
// Plain data of fixed size, shared by the client and the handler program.
#include <cstdint>

struct CrashMessage
{
    static constexpr char Magic[8] = {'L', 'M', 'C', 'R', 'A', 'S', 'H', '1'};
    static constexpr int ContextCapacity = 1024;

    char magic[8];
    int32_t pid;
    int32_t tid;
    int32_t signal;
    int32_t code;
    uint64_t address;       // si_addr
    uint64_t pc;            // instruction pointer, 0 when unknown
    uint64_t sp;            // stack pointer, 0 when unknown
    uint64_t thread_pointer; // the crashing thread's TLS pointer, 0 when unknown
    int64_t time_sec;       // CLOCK_REALTIME at the fault
    uint32_t context_size;  // bytes of machine context that follow
    uint32_t reserved;
    unsigned char context[ContextCapacity];
};

// The handler answers one byte: Ready once it has started, Written after a dump.
enum CrashReply : char { CrashReady = 'R', CrashWritten = 'W' };
