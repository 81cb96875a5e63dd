#pragma once

// What of a crashed thread's stack and registers goes into its dump: only the
// thread's own frames (never what the kernel placed above the main thread's
// frames: argc, argv, envp, the auxiliary vector and their strings), and of
// those only the words that are addresses inside a module's code or inside
// the copied stack itself; every other word becomes ScrubbedWord. A walker
// still finds the return addresses and frame links; no data goes out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t ScrubbedWord = 0x0defaced0defacedULL;

struct Mapping
{
    uint64_t start = 0;
    uint64_t end = 0;
    bool executable = false;
};

// The mappings of a /proc/<pid>/maps text, in address order.
std::vector<Mapping> parseMappings(const std::string &maps);

// The top (exclusive) of the crashed thread's frames above sp: the end of the
// mapping that holds sp, lowered for the main thread to the lowest of the
// start stack, argv and envp addresses of its /proc/<pid>/stat text, and for
// another thread to its thread pointer when that lies in the same mapping (the
// thread block above it). 0 when sp lies in no readable mapping.
uint64_t stackTop(bool mainThread, uint64_t sp, uint64_t threadPointer, const std::vector<Mapping> &mappings,
                  const std::string &stat);

// Replaces every aligned 64-bit word of bytes that is neither inside
// [stackBegin, stackEnd) nor inside an executable mapping. Words whose index
// keep() accepts stay as they are (a register such as the instruction pointer).
void scrubWords(unsigned char *bytes, size_t length, uint64_t stackBegin, uint64_t stackEnd,
                const std::vector<Mapping> &mappings, bool (*keep)(size_t index) = nullptr);

// The registers of a machine context that are never data: instruction and
// stack pointer, flags, fault and trap information.
bool isControlRegister(size_t wordIndex);
