// SPDX-License-Identifier: MIT
// A build tool: decodes XPM images with Qt's own reader and writes them out as C++ data
// for FindEmbeddedImage (embedded_images.h).
//
//   voltrace_embed_images OUTPUT.cpp IMAGE.xpm...
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <string>

namespace {

// The image's bytes, row by row, with each row's padding written as zeros: the reader
// leaves it as it found the memory, and the same sources must give the same output.
void WriteBits(std::FILE* out, const QImage& image)
{
    // Bytes of a row that hold pixels, rounded up: 10 pixels at 1 bit give (10 + 7) / 8 = 2, and
    // the rest of the row up to bytesPerLine is padding.
    const qsizetype used = (qsizetype{image.width()} * image.depth() + 7) / 8;
    qsizetype written = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (qsizetype x = 0; x < image.bytesPerLine(); ++x, ++written) {
            std::fprintf(out, "%s0x%02x,", written % 16 == 0 ? "\n    " : " ", x < used ? row[x] : 0);
        }
    }
}

}  // namespace

// Each image's arrays go straight to the output, while its table row waits in a string, because
// IMAGES can only be written after the arrays it points to. Returns 2 for wrong usage, 1 for a
// failure.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp IMAGE.xpm...\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by voltrace_embed_images from the XPM sources; not to be edited.\n"
                      "#include \"linux/controls/embedded_images.h\"\n\n"
                      "namespace voltrace {\n\nnamespace {\n");
    std::string table;
    for (int i = 2; i < argc; ++i) {
        QImageReader reader(QString::fromLocal8Bit(argv[i]), "xpm");
        // Holds the reader to XPM; with detection on, Qt may try other formats by the file's
        // content.
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        // One unreadable image fails the run, and the half-written output is removed so that a
        // build cannot take it for finished.
        if (image.isNull()) {
            std::fprintf(stderr, "%s: %s\n", argv[i], qPrintable(reader.errorString()));
            std::fclose(out);
            std::remove(argv[1]);
            return 1;
        }
        // Drops the directory and only the last suffix: "a/b.c.xpm" becomes "b.c".
        const std::string name = QFileInfo(QString::fromLocal8Bit(argv[i])).completeBaseName().toStdString();
        // Arrays are numbered by argument index, so the first is BITS_2; a file name need not be a
        // valid identifier.
        std::fprintf(out, "\n// %s: %dx%d\nalignas(4) constexpr unsigned char BITS_%d[] = {", name.c_str(),
                     image.width(), image.height(), i);
        WriteBits(out, image);
        std::fprintf(out, "\n};\nconstexpr unsigned int COLORS_%d[] = {", i);
        for (const QRgb color : image.colorTable()) {
            std::fprintf(out, " 0x%08xu,", color);
        }
        // The closing 0 keeps the array from being empty when there is no colour table; colorCount
        // leaves it out.
        std::fprintf(out, " 0u};\n");
        table += "    {\"" + name + "\", " + std::to_string(image.width()) + ", " +
                 std::to_string(image.height()) + ", " + std::to_string(image.bytesPerLine()) + ", " +
                 std::to_string(int(image.format())) + ", BITS_" + std::to_string(i) + ", COLORS_" +
                 std::to_string(i) + ", " + std::to_string(image.colorCount()) + "},\n";
    }
    // The generated lookup goes in argument order, so the first of two equal names wins.
    std::fprintf(out,
                 "\nconstexpr EmbeddedImage IMAGES[] = {\n%s};\n\n}  // namespace\n\n"
                 "const EmbeddedImage* FindEmbeddedImage(std::string_view name)\n{\n"
                 "    for (const EmbeddedImage& image : IMAGES) {\n"
                 "        if (name == image.name) {\n            return &image;\n        }\n    }\n"
                 "    return nullptr;\n}\n\n}  // namespace voltrace\n",
                 table.c_str());
    // Buffered output may fail only when flushed here, so the close decides the exit code.
    return std::fclose(out) == 0 ? 0 : 1;
}
