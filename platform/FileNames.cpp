/*
 * Converts file names between system bytes and QString without losing bytes that are not UTF-8.
 * DecodeName stores each such byte as a lone low surrogate, and SystemName turns it back into the
 * byte. QtCanName tells whether a name is free of lone surrogates.
 */
#include "FileNames.h"

#include <QCoreApplication>
#include <QDir>

#include "plotdata/Utf8.h"

namespace platform {

namespace {

constexpr char16_t Escape = 0xDC00;

}  // namespace

QString DecodeName(const std::string& bytes) {
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t value = 0;
        const std::size_t length = plotdata::DecodeUtf8(bytes, at, value);
        if (length == 0) {
            // The byte 0xE9, where it is not valid UTF-8, becomes 0xDCE9; decoding resumes at the
            // next byte.
            name += QChar(static_cast<char16_t>(Escape + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        name += QString::fromUcs4(&value, 1);
        at += length;
    }
    return name;
}

std::string SystemName(const QString& name) {
    const QString native = QDir::toNativeSeparators(name);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(native.size()));
    QString run;  // what is plain UTF-16, converted a run at a time
    const auto flush = [&] {
        bytes += run.toStdString();
        run.clear();
    };
    for (qsizetype i = 0; i < native.size(); ++i) {
        const char16_t c = native[i].unicode();
        // Pairs are tested first, since the second half of a real pair can lie in the escape
        // range: U+1F4A9 is 0xD83D 0xDCA9.
        const bool paired = QChar::isHighSurrogate(c) && i + 1 < native.size() &&
                            QChar::isLowSurrogate(native[i + 1].unicode());
        if (paired) {
            run += native[i];
            run += native[++i];
        } else if (c >= Escape + 0x80 && c <= Escape + 0xFF) {
            // The text gathered so far goes out first, to keep the bytes in order.
            flush();
            bytes += static_cast<char>(c - Escape);
        } else {
            run += native[i];
        }
    }
    flush();
    return bytes;
}

bool QtCanName(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // A lone half of either kind fails, and so does every byte that DecodeName escaped.
            return false;
        }
    }
    return true;
}

QStringList Arguments(int argc, char** argv) {
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return QCoreApplication::arguments();
#else
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << DecodeName(argv[i]);
    return arguments;
#endif
}

}  // namespace platform
