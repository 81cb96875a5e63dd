/*
 * Limits what a crash dump reveals of a thread's memory. parseMappings() turns the maps text into
 * a sorted list, which stackTop() and scrubWords() both search through mappingAt(). stackTop()
 * comes first and bounds the part of the stack to copy; scrubWords() then filters the copy in
 * place, and isControlRegister() can serve as its exemption for register words. Nothing is kept
 * between calls.
 */
#include "stackcapture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/ucontext.h>

namespace {

// Needs mappings sorted by start and not overlapping. upper_bound finds the first mapping that
// starts after address, so only the one before it can hold it. With 0x1000-0x2000 and
// 0x5000-0x6000, 0x3000 steps back to the first and fails the end test. The pointer is valid only
// while the vector is unchanged.
const Mapping *mappingAt(const std::vector<Mapping> &mappings, uint64_t address)
{
    auto it = std::upper_bound(mappings.begin(), mappings.end(), address,
                               [](uint64_t a, const Mapping &m) { return a < m.start; });
    if (it == mappings.begin())
        return nullptr;
    --it;
    return address < it->end ? &*it : nullptr;
}

// Fields of /proc/<pid>/stat after the command name, counted from 1 as
// proc(5) does: field 3 is the state.
uint64_t statField(const std::string &stat, int field)
{
    // The command name may itself contain spaces and parentheses, so counting starts after the
    // last one: in "7 (a) b) S 1" field 3 is S and field 4 is 1.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    const char *p = stat.c_str() + close + 1;
    for (int current = 3; *p; ++current) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        if (current == field)
            return std::strtoull(p, nullptr, 10);
        while (*p && *p != ' ')
            ++p;
    }
    return 0;
}

} // namespace

std::vector<Mapping> parseMappings(const std::string &maps)
{
    std::vector<Mapping> mappings;
    size_t from = 0;
    while (from < maps.size()) {
        size_t end = maps.find('\n', from);
        if (end == std::string::npos)
            end = maps.size();
        const std::string line = maps.substr(from, end - from);
        from = end + 1;
        char *rest = nullptr;
        Mapping m;
        // For "1000-3000 r-xp" the first number stops at the dash and the second at the space, and
        // perms[2] is the x. Lines of another form, or with an empty range, are skipped.
        m.start = std::strtoull(line.c_str(), &rest, 16);
        if (!rest || *rest != '-')
            continue;
        m.end = std::strtoull(rest + 1, &rest, 16);
        if (!rest || *rest != ' ' || m.end <= m.start)
            continue;
        const std::string perms(rest + 1, std::min<size_t>(4, std::strlen(rest + 1)));
        m.executable = perms.size() == 4 && perms[2] == 'x';
        mappings.push_back(m);
    }
    std::sort(mappings.begin(), mappings.end(), [](const Mapping &a, const Mapping &b) { return a.start < b.start; });
    return mappings;
}

uint64_t stackTop(bool mainThread, uint64_t sp, uint64_t threadPointer, const std::vector<Mapping> &mappings,
                  const std::string &stat)
{
    const Mapping *stack = mappingAt(mappings, sp);
    if (!stack)
        return 0;
    uint64_t top = stack->end;
    if (mainThread) {
        // start_stack is where argc lies; argv, envp, the auxiliary vector and
        // the strings they point to are all above it. Without these fields
        // (no access), nothing is copied.
        bool known = false;
        // The lowest of these that lies above sp wins: with a mapping end of 0x9000, sp 0x5000 and
        // values 0x7000, 0x7800 and 0x7c00, top is 0x7000.
        for (int field : {28, 48, 50}) {
            const uint64_t value = statField(stat, field);
            known = known || value != 0;
            // sp already lies in or above the startup data, so no bytes above it count as frames.
            if (value >= stack->start && value <= sp)
                return 0;
            if (value > sp && value < top)
                top = value;
        }
        return known ? top : 0;
    }
    if (threadPointer > sp && threadPointer < top)
        top = threadPointer;
    return top;
}

void scrubWords(unsigned char *bytes, size_t length, uint64_t stackBegin, uint64_t stackEnd,
                const std::vector<Mapping> &mappings, bool (*keep)(size_t index))
{
    const size_t words = length / sizeof(uint64_t);
    for (size_t i = 0; i < words; ++i) {
        if (keep && keep(i))
            continue;
        uint64_t word;
        // memcpy because bytes carries no promise of alignment for a 64-bit read.
        std::memcpy(&word, bytes + i * sizeof(word), sizeof(word));
        if (word >= stackBegin && word < stackEnd)
            continue;
        const Mapping *m = mappingAt(mappings, word);
        if (m && m->executable)
            continue;
        std::memcpy(bytes + i * sizeof(word), &ScrubbedWord, sizeof(word));
    }
    // Bytes after the last whole word cannot be judged as an address, so they are zeroed: of 20
    // bytes, the last 4.
    std::memset(bytes + words * sizeof(uint64_t), 0, length % sizeof(uint64_t));
}

// The index counts 64-bit words from the start of the machine context, so it depends on the
// architecture. On others than these two no word is exempt.
bool isControlRegister(size_t wordIndex)
{
#if defined(__x86_64__)
    // mcontext_t begins with gregs, one word each.
    for (int kept : {REG_RIP, REG_RSP, REG_EFL, REG_CSGSFS, REG_ERR, REG_TRAPNO, REG_OLDMASK, REG_CR2}) {
        if (wordIndex == size_t(kept))
            return true;
    }
    return false;
#elif defined(__aarch64__)
    // fault_address, regs[31], sp, pc, pstate
    return wordIndex == 0 || wordIndex == 32 || wordIndex == 33 || wordIndex == 34;
#else
    (void)wordIndex;
    return false;
#endif
}
