// Writes N random valid cases (1 to 5 distinct x in 0..10, values over the whole signed 32-bit
// range) and the terminating 0 to standard output.  Usage: gen N [SEED]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen N [SEED]\n");
        return 2;
    }
    long cases = std::atol(argv[1]);
    std::mt19937_64 rng(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
    std::uniform_int_distribution<int> count(1, 5);
    std::uniform_int_distribution<std::int64_t> value(INT32_MIN, INT32_MAX);
    int xs[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (long c = 0; c < cases; ++c) {
        std::shuffle(xs, xs + 11, rng);
        int n = count(rng);
        std::printf("%d\n", n);
        for (int i = 0; i < n; ++i)
            std::printf("%d %lld\n", xs[i], static_cast<long long>(value(rng)));
    }
    std::printf("0\n");
    return 0;
}
