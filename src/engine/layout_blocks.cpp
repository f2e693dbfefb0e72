// Blocks: laid-out content before it is placed on a page, and where a page
// end may cut one.

#include "engine/layout_p.h"

#include <algorithm>

namespace r20::engine {

// Each text op points into the glyph arrays of its own block, so its run is copied to the end of
// this block's arrays and `first` is set to the new start. Keep ranges and reprint bands shift by
// dy along with the ops. `height` is left alone: the caller has to set it.
void Block::append(const Block &other, double dx, double dy)
{
    // Taken before any op is added. With 3 ops already here, a reprint of op 1 in `other` becomes
    // a reprint of op 4.
    const int base = int(ops.size());
    ops.reserve(ops.size() + other.ops.size());
    for (const Op &src : other.ops) {
        Op op = src;
        op.op.x += float(dx);
        op.op.y += float(dy);
        op.top += float(dy);
        op.bottom += float(dy);
        if (op.op.kind == DrawOp::Text) {
            const auto first = glyphs.size();
            glyphs.insert(glyphs.end(), other.glyphs.begin() + src.op.first,
                          other.glyphs.begin() + src.op.first + src.op.count);
            glyphX.insert(glyphX.end(), other.glyphX.begin() + src.op.first,
                          other.glyphX.begin() + src.op.first + src.op.count);
            op.op.first = std::uint32_t(first);
        }
        ops.push_back(op);
    }
    for (const auto &k : other.keeps)
        keeps.emplace_back(k.first + float(dy), k.second + float(dy));
    for (const auto &r : other.reprints)
        reprints.push_back({r.op + base, r.bandTop + float(dy), r.bandBottom + float(dy)});
}

// Sorted ranges are merged into runs from the top down, and the answer is the end of the last run
// that fits or the start of the first that does not. Lines at 0-4, 4-8 and 8-12 with avail 10 give
// 8. When all runs fit, the answer is avail itself, even past the last op.
double findSplit(const Block &block, double avail, bool honourKeeps)
{
    std::vector<std::pair<float, float>> iv;
    iv.reserve(block.ops.size() + block.keeps.size());
    for (const auto &op : block.ops) {
        if (op.atomic && op.bottom > op.top)
            iv.emplace_back(op.top, op.bottom);
    }
    if (honourKeeps) {
        for (const auto &k : block.keeps) {
            if (k.second > k.first)
                iv.push_back(k);
        }
    }
    std::sort(iv.begin(), iv.end());
    double best = 0;
    std::size_t i = 0;
    while (i < iv.size()) {
        double a = iv[i].first, b = iv[i].second;
        ++i;
        // Ranges that only touch stay separate runs, because a page end may fall between them; the
        // tolerance keeps float rounding from joining them.
        while (i < iv.size() && iv[i].first < b - kEps) {
            b = std::max<double>(b, iv[i].second);
            ++i;
        }
        if (b <= avail + kEps) {
            best = b;
            continue;
        }
        // This run crosses avail, so the cut moves down to its start: with 0-4, 6-12 and avail 10,
        // best goes from 4 to 6. A run that starts at 0 leaves 0, no usable cut.
        if (a <= avail + kEps)
            best = std::max(best, a);
        return best;
    }
    return avail;
}

double lastUncutPart(const Block &block)
{
    std::vector<std::pair<float, float>> iv;
    for (const auto &op : block.ops) {
        if (op.atomic && op.bottom > op.top)
            iv.emplace_back(op.top, op.bottom);
    }
    for (const auto &k : block.keeps) {
        if (k.second > k.first)
            iv.push_back(k);
    }
    if (iv.empty())
        return 0;
    std::sort(iv.begin(), iv.end());
    double start = iv[0].first, end = iv[0].second;
    for (const auto &[a, b] : iv) {
        // `end` is the lowest bottom so far, so a new part begins only where all earlier ranges
        // have ended. Ranges 0-4, 4-10 and 5-7 give 4, since 5 still lies inside 4-10.
        if (a >= end - kEps)
            start = a;
        end = std::max<double>(end, b);
    }
    return start;
}

// An atomic op that starts above `at` stays whole in `block` even if it reaches below, so `at` has
// to be chosen with findSplit to keep ops inside their page.
Block splitBlock(Block &block, double at)
{
    Block rest;
    rest.height = std::max(0.0, block.height - at);
    std::vector<Block::Op> first;
    std::vector<int> newIndex(block.ops.size(), -1); // index in `first`
    auto moveToRest = [&](Block::Op op, double shift, const Block &src) {
        op.op.y -= float(shift);
        op.top -= float(shift);
        op.bottom -= float(shift);
        if (op.op.kind == DrawOp::Text) {
            const auto g = rest.glyphs.size();
            rest.glyphs.insert(rest.glyphs.end(), src.glyphs.begin() + op.op.first,
                               src.glyphs.begin() + op.op.first + op.op.count);
            rest.glyphX.insert(rest.glyphX.end(), src.glyphX.begin() + op.op.first,
                               src.glyphX.begin() + op.op.first + op.op.count);
            op.op.first = std::uint32_t(g);
        }
        rest.ops.push_back(op);
        return int(rest.ops.size() - 1);
    };
    std::vector<int> restIndex(block.ops.size(), -1);
    for (std::size_t i = 0; i < block.ops.size(); ++i) {
        Block::Op op = block.ops[i];
        if (op.top < at - kEps) {
            // A rectangle from 10 to 30 cut at 20 keeps 10-20 here, and its tail of height 10
            // starts at 0 in `rest`.
            if (!op.atomic && op.bottom > at + kEps) {
                Block::Op tail = op;
                op.bottom = float(at);
                op.op.height = float(at) - op.op.y;
                tail.op.y = float(at);
                tail.top = float(at);
                tail.op.height = tail.bottom - float(at);
                restIndex[i] = moveToRest(tail, at, block);
            }
            newIndex[i] = int(first.size());
            first.push_back(op);
        } else {
            restIndex[i] = moveToRest(op, at, block);
        }
    }
    for (const auto &r : block.reprints) {
        const auto idx = std::size_t(r.op);
        if (r.bandBottom <= at + kEps)
            continue;
        if (newIndex[idx] >= 0 && r.bandTop < at - kEps) {
            // The band continues below the split: print the op again at its place in the band.
            const int copy = moveToRest(block.ops[idx], r.bandTop, block);
            rest.ops[std::size_t(copy)].op.y -= float(at - r.bandTop);
            rest.ops[std::size_t(copy)].top -= float(at - r.bandTop);
            rest.ops[std::size_t(copy)].bottom -= float(at - r.bandTop);
            rest.reprints.push_back({copy, 0.f, r.bandBottom - float(at)});
        } else if (restIndex[idx] >= 0) {
            rest.reprints.push_back({restIndex[idx], r.bandTop - float(at), r.bandBottom - float(at)});
        }
    }
    for (const auto &k : block.keeps) {
        // A keep range may itself be cut when the split ignored keeps: 5-15 cut at 10 goes on as
        // 0-5.
        if (k.second > at + kEps)
            rest.keeps.emplace_back(std::max(0.f, k.first - float(at)), k.second - float(at));
    }
    // The reprints cleared below hold indexes into the old op list, which end with this exchange.
    // The glyph arrays are not compacted, so `first` of the texts that stay remains valid.
    block.ops = std::move(first);
    block.height = at;
    block.keeps.clear();
    block.reprints.clear();
    return rest;
}

} // namespace r20::engine
