#pragma once
// A DXF of blocks L0 .. L(depth-1), each inserting the next twice and the last holding one
// LINE, with one insertion of L0: 2^(depth-1) lines once flattened, from a file of a few KB.
#include <string>

namespace kes {

inline std::string nested_blocks_dxf(int depth) {
    std::string text = "0\nSECTION\n2\nBLOCKS\n";
    for (int i = 0; i < depth; ++i) {
        text += "0\nBLOCK\n2\nL" + std::to_string(i) + "\n10\n0\n20\n0\n";
        if (i + 1 < depth)
            for (int k = 0; k < 2; ++k)
                text += "0\nINSERT\n2\nL" + std::to_string(i + 1) + "\n10\n" + std::to_string(k * 3) + "\n20\n0\n";
        else
            text += "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
        text += "0\nENDBLK\n";
    }
    text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nL0\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    return text;
}

}  // namespace kes
