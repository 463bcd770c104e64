// Preloaded into the engine by the soak, which must judge the memory that the process holds in use and not only the
// pages that happen to be resident: a freed block reused in another order touches a fresh page of an arena that never
// grows. With NEMRA_HEAP_PROBE naming a folder, a thread of its own waits on the FIFO "heap.request" there; each time
// the soak has opened it and closed it, the thread writes the C library's report of its heap, each arena on its own, to
// "heap.answer" whole, by renaming.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Paths {
    std::string request, answer, draft;
};

void* AnswerEachRequest(void* argument) {
    const Paths& paths = *static_cast<const Paths*>(argument);
    for (;;) {
        // Opening the FIFO waits for the soak to open it for writing; reading it to its end waits for it to close.
        const int request = open(paths.request.c_str(), O_RDONLY | O_CLOEXEC);
        if (request < 0) return nullptr;
        char ignored[16];
        while (read(request, ignored, sizeof ignored) > 0) {
        }
        close(request);

        FILE* draft = std::fopen(paths.draft.c_str(), "we");
        if (!draft) return nullptr;
        const bool written = malloc_info(0, draft) == 0;
        if (std::fclose(draft) != 0 || !written || std::rename(paths.draft.c_str(), paths.answer.c_str()) != 0) {
            return nullptr;
        }
    }
}

[[gnu::constructor]] void StartAnswering() {
    const char* folder = std::getenv("NEMRA_HEAP_PROBE");
    if (!folder) return;
    const std::string base = std::string(folder) + "/heap.";
    static const Paths paths{base + "request", base + "answer", base + "answer.part"};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, AnswerEachRequest, const_cast<Paths*>(&paths)) == 0) pthread_detach(thread);
}

}  // namespace
