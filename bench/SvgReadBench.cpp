// The command line's SVG reader on files made to be costly: groups nested
// deep, a long file whose only rendered path comes last, a chain of <use>
// elements, a text of many entity references and a DOCTYPE of many
// declarations. Each runs at several
// sizes, and the complexity fit says how the time grows with the size (it
// must stay linear: such files come from outside). Counters: the file's
// bytes, and the growth of the process's peak resident size over the run.

#include "host/cli/PathData.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using host::cli::readSvgText;

const std::string kOpen = "<svg xmlns='http://www.w3.org/2000/svg'>";

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string repeated(const std::string& piece, std::int64_t n) {
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k)
        text += piece;
    return text;
}

// N groups, one inside the other, around the path.
std::string nested(std::int64_t n) {
    return kOpen + repeated("<g>", n) + "<path d='M 0 0 L 9 9'/>" + repeated("</g>", n) + "</svg>";
}

// N paths in <defs>, not rendered, then the one that is.
std::string flat(std::int64_t n) {
    return kOpen + "<defs>" + repeated("<path d='M 0 0 L 1 1'/>", n) +
           "</defs><path d='M 0 0 L 9 9'/></svg>";
}

// N <use> elements, each drawing the next, the last the path.
std::string useChain(std::int64_t n) {
    std::string text = kOpen + "<defs><path id='u" + std::to_string(n) + "' d='M 0 0 L 9 9'/>";
    for (std::int64_t k = n - 1; k >= 1; --k)
        text += "<use id='u" + std::to_string(k) + "' href='#u" + std::to_string(k + 1) + "'/>";
    return text + "</defs><use href='#u1'/></svg>";
}

// N references to a namespace declared as an entity.
std::string entities(std::int64_t n) {
    return "<!DOCTYPE svg [<!ENTITY ns 'http://www.w3.org/2000/svg'>]><svg xmlns='&ns;'>" +
           repeated("<g xmlns='&ns;'/>", n) + "<path d='M 0 0 L 9 9'/></svg>";
}

template <std::string (*Make)(std::int64_t)>
void BM_ReadSvg(benchmark::State& state) {
    const std::string text = Make(state.range(0));
    const long before = peakKilobytes();
    for (auto _ : state) {
        const host::cli::SvgPath path = readSvgText(text, "bench.svg", "", {});
        benchmark::DoNotOptimize(path.data.data());
    }
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["peak_growth_kB"] = static_cast<double>(peakKilobytes() - before);
}

#define GLUVANE_SVG_BENCH(make)          \
    BENCHMARK_TEMPLATE(BM_ReadSvg, make) \
        ->RangeMultiplier(4)             \
        ->Range(10000, 640000)           \
        ->Unit(benchmark::kMillisecond)  \
        ->Complexity(benchmark::oN)

GLUVANE_SVG_BENCH(nested);
GLUVANE_SVG_BENCH(flat);
GLUVANE_SVG_BENCH(useChain);
GLUVANE_SVG_BENCH(entities);

}  // namespace

namespace {

// References to entities that expand to nothing, three levels of ten under
// each of the body's N / 1000: the work is the references, not the bytes.
std::string emptyEntities(std::int64_t n) {
    std::string doctype = "<!DOCTYPE svg [<!ENTITY e0 ''>";
    for (int k = 1; k <= 3; ++k)
        doctype += "<!ENTITY e" + std::to_string(k) + " '" +
                   repeated("&e" + std::to_string(k - 1) + ";", 10) + "'>";
    return doctype + "]>" + kOpen + "<title>" + repeated("&e3;", n / 1000) +
           "</title><path d='M 0 0 L 9 9'/></svg>";
}

// A text of N predefined references.
std::string textReferences(std::int64_t n) {
    return kOpen + "<desc>" + repeated("&amp;", n) + "</desc><path d='M 0 0 L 9 9'/></svg>";
}

GLUVANE_SVG_BENCH(emptyEntities);
GLUVANE_SVG_BENCH(textReferences);

// A group whose style holds about N bytes, brought in about N times by a
// chain of groups that each draw the one before twice, then the path: the
// style is read once, however often the group is drawn.
std::string useInstancing(std::int64_t n) {
    int levels = 0;
    while ((std::int64_t(8) << levels) <= n)
        ++levels;
    std::string text = kOpen + "<defs><g id='g0' style='" + repeated("fill:red;", n / 9) + "'/>";
    for (int k = 1; k <= levels; ++k) {
        const std::string before = "<use href='#g" + std::to_string(k - 1) + "'/>";
        text += "<g id='g" + std::to_string(k) + "'>" + before + before + "</g>";
    }
    return text + "</defs><use href='#g" + std::to_string(levels) +
           "'/><path d='M 0 0 L 9 9'/></svg>";
}

GLUVANE_SVG_BENCH(useInstancing);

// N entity declarations of distinct names, none referred to: each is kept
// in the DOCTYPE's table, whose cost must grow with N alone.
std::string entityDeclarations(std::int64_t n) {
    std::string text = "<!DOCTYPE svg [";
    for (std::int64_t k = 0; k < n; ++k)
        text += "<!ENTITY e" + std::to_string(k) + " ''>";
    return text + "]>" + kOpen + "<path d='M 0 0 L 9 9'/></svg>";
}

GLUVANE_SVG_BENCH(entityDeclarations);

}  // namespace
