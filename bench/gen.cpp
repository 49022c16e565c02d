// Writes N random valid cases (1 to 5 distinct x in 0..10) and the terminating 0 to standard
// output.  The values lie over the whole signed 32-bit range ("uniform", the default), or one
// third there, one third small (-100 to 100) and one third zero ("mixed").
// Usage: gen N [SEED [uniform|mixed]]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

int main(int argc, char **argv) {
    bool mixed = argc > 3 && std::strcmp(argv[3], "mixed") == 0;
    if (argc < 2 || (argc > 3 && !mixed && std::strcmp(argv[3], "uniform") != 0)) {
        std::fprintf(stderr, "usage: gen N [SEED [uniform|mixed]]\n");
        return 2;
    }
    long cases = std::atol(argv[1]);
    std::mt19937_64 rng(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
    std::uniform_int_distribution<int> count(1, 5);
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_int_distribution<std::int64_t> large(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<std::int64_t> small(-100, 100);
    int xs[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (long c = 0; c < cases; ++c) {
        std::shuffle(xs, xs + 11, rng);
        int n = count(rng);
        std::printf("%d\n", n);
        for (int i = 0; i < n; ++i) {
            int k = mixed ? kind(rng) : 0;
            std::int64_t y = k == 0 ? large(rng) : k == 1 ? small(rng) : 0;
            std::printf("%d %lld\n", xs[i], static_cast<long long>(y));
        }
    }
    std::printf("0\n");
    return 0;
}
