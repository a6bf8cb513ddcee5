// The floor for a program an agent starts on every hook event: it reads
// standard input to its end and exits. The hook helper's whole-process
// timing is compared against it.
#include <unistd.h>

int main() {
    char buffer[65536];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
