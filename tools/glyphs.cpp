// Draws the tool-button pictures from their line-art descriptions into 24-bit BMP files.
//
//   kes_glyphs <glyphs.txt> <output folder>
//
// The description is a list of pictures, each started by "glyph NAME [SIZE]" (SIZE
// square pixels, 22 by default) and followed by drawing lines, y growing downward:
//   color R G B            pen colour for what follows (black at the start)
//   width N                pen width in pixels (1 at the start)
//   line X1 Y1 X2 Y2       a straight line
//   poly X1 Y1 X2 Y2 ...   a chain of lines
//   dash X1 Y1 X2 Y2       a dotted line (every other pixel)
//   rect X1 Y1 X2 Y2       a rectangle's outline
//   box X1 Y1 X2 Y2        a filled rectangle
//   circle CX CY R         a circle's outline
//   disc CX CY R           a filled circle
//   arc CX CY R A0 A1      part of a circle, degrees counter-clockwise from +x
//   fill X1 Y1 X2 Y2 ...   a filled polygon
//   head X1 Y1 X2 Y2       an arrow head at X2 Y2 pointing away from X1 Y1
// "#" starts a comment. The background is magenta: the button takes the colour of the
// bottom-left pixel as transparent.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Image {
    int size = 22;
    std::vector<std::uint32_t> px;  // 0xRRGGBB
    std::uint32_t pen = 0;
    int width = 1;

    void reset(int n) {
        size = n;
        px.assign(static_cast<std::size_t>(n * n), 0xFF00FF);
        pen = 0;
        width = 1;
    }
    void set(int x, int y) {
        if (x < 0 || y < 0 || x >= size || y >= size) return;
        px[static_cast<std::size_t>(y * size + x)] = pen;
    }
    void dot(int x, int y) {
        int lo = -(width - 1) / 2, hi = width / 2;
        for (int dy = lo; dy <= hi; ++dy)
            for (int dx = lo; dx <= hi; ++dx) set(x + dx, y + dy);
    }
    void line(int x0, int y0, int x1, int y1, bool dotted = false) {
        int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy, n = 0;
        for (;;) {
            if (!dotted || n % 2 == 0) dot(x0, y0);
            ++n;
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    void arc(double cx, double cy, double r, double a0, double a1) {
        int steps = std::max(8, static_cast<int>(std::abs(a1 - a0) / 4));
        int px0 = 0, py0 = 0;
        for (int i = 0; i <= steps; ++i) {
            double a = (a0 + (a1 - a0) * i / steps) * kPi / 180.0;
            int x = static_cast<int>(std::lround(cx + r * std::cos(a)));
            int y = static_cast<int>(std::lround(cy - r * std::sin(a)));
            if (i > 0) line(px0, py0, x, y);
            px0 = x;
            py0 = y;
        }
    }
    void disc(double cx, double cy, double r) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r + 0.25) set(x, y);
    }
    void fill(const std::vector<int>& v) {
        std::size_t n = v.size() / 2;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                bool in = false;
                double fx = x + 0.5, fy = y + 0.5;
                for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                    double xi = v[2 * i] + 0.5, yi = v[2 * i + 1] + 0.5, xj = v[2 * j] + 0.5, yj = v[2 * j + 1] + 0.5;
                    if ((yi > fy) != (yj > fy) && fx < (xj - xi) * (fy - yi) / (yj - yi) + xi) in = !in;
                }
                if (in) set(x, y);
            }
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t j = (i + 1) % n;
            line(v[2 * i], v[2 * i + 1], v[2 * j], v[2 * j + 1]);
        }
    }
    void head(int x0, int y0, int x1, int y1) {
        double a = std::atan2(y1 - y0, x1 - x0);
        double len = 4.0;
        int ax = static_cast<int>(std::lround(x1 - len * std::cos(a - 0.5)));
        int ay = static_cast<int>(std::lround(y1 - len * std::sin(a - 0.5)));
        int bx = static_cast<int>(std::lround(x1 - len * std::cos(a + 0.5)));
        int by = static_cast<int>(std::lround(y1 - len * std::sin(a + 0.5)));
        int w = width;
        width = 1;
        fill({x1, y1, ax, ay, bx, by});
        width = w;
    }
};

void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

std::string bmp(const Image& im) {
    int row = (im.size * 3 + 3) & ~3;
    std::uint32_t data = static_cast<std::uint32_t>(row * im.size);
    std::string s = "BM";
    put32(s, 54 + data);
    put32(s, 0);
    put32(s, 54);
    put32(s, 40);
    put32(s, static_cast<std::uint32_t>(im.size));
    put32(s, static_cast<std::uint32_t>(im.size));
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);
    put32(s, data);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    for (int y = im.size - 1; y >= 0; --y) {
        int n = 0;
        for (int x = 0; x < im.size; ++x, n += 3) {
            std::uint32_t c = im.px[static_cast<std::size_t>(y * im.size + x)];
            s += static_cast<char>(c & 0xFF);
            s += static_cast<char>((c >> 8) & 0xFF);
            s += static_cast<char>((c >> 16) & 0xFF);
        }
        for (; n < row; ++n) s += '\0';
    }
    return s;
}

bool write(const std::filesystem::path& folder, const std::string& name, const Image& im) {
    std::ofstream out(folder / (name + ".bmp"), std::ios::binary);
    std::string bytes = bmp(im);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kes_glyphs <glyphs.txt> <output folder>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "kes_glyphs: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    Image im;
    std::string name, text;
    int line_no = 0, count = 0;
    auto flush = [&]() -> bool {
        if (name.empty()) return true;
        ++count;
        if (!write(folder, name, im)) {
            std::cerr << "kes_glyphs: cannot write " << name << ".bmp\n";
            return false;
        }
        return true;
    };
    while (std::getline(in, text)) {
        ++line_no;
        if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream ss(text);
        std::string op;
        if (!(ss >> op)) continue;
        std::vector<double> v;
        std::string word;
        if (op == "glyph") {
            if (!flush()) return 1;
            int size = 22;
            ss >> name;
            if (!(ss >> size)) size = 22;
            im.reset(size);
            continue;
        }
        for (double d; ss >> d;) v.push_back(d);
        auto need = [&](std::size_t n) {
            if (v.size() >= n && !name.empty()) return true;
            std::cerr << argv[1] << ":" << line_no << ": " << op << " needs " << n << " numbers in a glyph\n";
            return false;
        };
        auto i = [&](std::size_t k) { return static_cast<int>(std::lround(v[k])); };
        if (op == "color") {
            if (!need(3)) return 1;
            im.pen = (static_cast<std::uint32_t>(i(0)) << 16) | (static_cast<std::uint32_t>(i(1)) << 8) |
                     static_cast<std::uint32_t>(i(2));
        } else if (op == "width") {
            if (!need(1)) return 1;
            im.width = std::max(1, i(0));
        } else if (op == "line" || op == "dash") {
            if (!need(4)) return 1;
            im.line(i(0), i(1), i(2), i(3), op == "dash");
        } else if (op == "poly") {
            if (!need(4)) return 1;
            for (std::size_t k = 2; k + 1 < v.size(); k += 2) im.line(i(k - 2), i(k - 1), i(k), i(k + 1));
        } else if (op == "rect") {
            if (!need(4)) return 1;
            im.line(i(0), i(1), i(2), i(1));
            im.line(i(2), i(1), i(2), i(3));
            im.line(i(2), i(3), i(0), i(3));
            im.line(i(0), i(3), i(0), i(1));
        } else if (op == "box") {
            if (!need(4)) return 1;
            for (int y = std::min(i(1), i(3)); y <= std::max(i(1), i(3)); ++y)
                for (int x = std::min(i(0), i(2)); x <= std::max(i(0), i(2)); ++x) im.set(x, y);
        } else if (op == "circle") {
            if (!need(3)) return 1;
            im.arc(v[0], v[1], v[2], 0, 360);
        } else if (op == "disc") {
            if (!need(3)) return 1;
            im.disc(v[0], v[1], v[2]);
        } else if (op == "arc") {
            if (!need(5)) return 1;
            im.arc(v[0], v[1], v[2], v[3], v[4]);
        } else if (op == "fill") {
            if (!need(6)) return 1;
            std::vector<int> pts;
            for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
                pts.push_back(i(k));
                pts.push_back(i(k + 1));
            }
            im.fill(pts);
        } else if (op == "head") {
            if (!need(4)) return 1;
            im.head(i(0), i(1), i(2), i(3));
        } else {
            std::cerr << argv[1] << ":" << line_no << ": unknown drawing word " << op << "\n";
            return 1;
        }
    }
    if (!flush()) return 1;
    if (count == 0) {
        std::cerr << "kes_glyphs: no glyph in " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
