#include "document/DocumentFile.h"

#include "document/TextCodec.h"

#include <QtEndian>

namespace {

// The smallest record of each version: every string empty.
constexpr qsizetype MinimumRecordSize[DocumentFile::MarksVersion + 1] = {44, 48, 56, 60, 84, 84};
// The smallest mark: eleven integers, an empty text and no points.
constexpr qsizetype MinimumMarkSize = 52;

class Writer {
public:
    explicit Writer(qsizetype capacity) { m_bytes.reserve(capacity); }

    void integer(qint32 value) {
        const qint32 le = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char*>(&le), sizeof le);
    }
    void colour(quint32 value) { integer(static_cast<qint32>(value)); }
    void string(const QString& text) {
        const QByteArray bytes = TextCodec::encode(text);
        integer(static_cast<qint32>(bytes.size()));
        m_bytes.append(bytes);
    }
    void bytes(const QByteArray& data) { m_bytes.append(data); }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

// Reads forward through the file and fails, for good, at the first value
// that does not fit in what is left; nothing is ever read past the end.
class Reader {
public:
    explicit Reader(QByteArrayView file)
        : m_file(file) {}

    qsizetype remaining() const { return m_file.size() - m_position; }
    bool failed() const { return m_failed; }

    qint32 integer() {
        if (m_failed || remaining() < 4) {
            m_failed = true;
            return 0;
        }
        const qint32 value = qFromLittleEndian<qint32>(m_file.data() + m_position);
        m_position += 4;
        return value;
    }
    quint32 colour() { return static_cast<quint32>(integer()); }
    qint32 peekInteger() const {
        return remaining() < 4 ? 0 : qFromLittleEndian<qint32>(m_file.data() + m_position);
    }
    // A byte count and then that many bytes: a count that is negative or
    // larger than the rest of the file fails.
    QByteArrayView block() {
        const qint32 length = integer();
        if (m_failed || length < 0 || length > remaining()) {
            m_failed = true;
            return {};
        }
        const QByteArrayView bytes = m_file.sliced(m_position, length);
        m_position += length;
        return bytes;
    }
    QString string() { return TextCodec::decode(block()); }

private:
    QByteArrayView m_file;
    qsizetype m_position = 0;
    bool m_failed = false;
};

qsizetype recordSize(const CommentRecord& record) {
    // Strings are counted as UTF-16 code units times three: the most
    // UTF-8 can take, so the buffer is reserved once.
    return MinimumRecordSize[DocumentFile::RecordVersion] +
           3 * (record.Text.size() + record.FontName.size() + record.TimeStamp.size() +
                record.TitleFontName.size());
}

void writeRecord(Writer& out, const CommentRecord& r) {
    out.integer(r.TipX);
    out.integer(r.TipY);
    out.integer(r.BoxLeft);
    out.integer(r.BoxTop);
    out.integer(r.PenWidth);
    out.string(r.Text);
    out.string(r.FontName);
    out.integer(r.FontSize);
    out.colour(r.FontColor);
    out.colour(r.LineColor);
    out.colour(r.FontBackgroundColor);
    out.integer(r.LinkedTo);
    out.colour(r.TitleColor);
    out.integer(r.CommentBevel);
    out.string(r.TimeStamp);
    out.integer(r.CommentShadow);
    out.string(r.TitleFontName);
    out.integer(r.TitleFontSize);
    out.colour(r.TitleFontColor);
    out.integer(r.BoxWidth);
    out.integer(r.BoxHeight);
}

qsizetype markSize(const MarkRecord& mark) {
    return MinimumMarkSize + 3 * mark.Text.size() + 8 * mark.Points.size();
}

void writeMark(Writer& out, const MarkRecord& m) {
    out.integer(m.Kind);
    out.integer(m.X1);
    out.integer(m.Y1);
    out.integer(m.X2);
    out.integer(m.Y2);
    out.colour(m.Color);
    out.integer(m.Width);
    out.colour(m.Fill);
    out.integer(m.Opacity);
    out.integer(m.Number);
    out.integer(m.FontSize);
    out.string(m.Text);
    out.integer(static_cast<qint32>(m.Points.size()));
    for (const QPoint& p : m.Points) {
        out.integer(p.x());
        out.integer(p.y());
    }
}

// A mark of an unknown kind, or with more points than the file has room
// for, makes the file damaged.
bool readMark(Reader& in, MarkRecord& m) {
    m.Kind = in.integer();
    m.X1 = in.integer();
    m.Y1 = in.integer();
    m.X2 = in.integer();
    m.Y2 = in.integer();
    m.Color = in.colour();
    m.Width = in.integer();
    m.Fill = in.colour();
    m.Opacity = in.integer();
    m.Number = in.integer();
    m.FontSize = in.integer();
    m.Text = in.string();
    const qint32 points = in.integer();
    if (in.failed() || m.Kind < 0 || m.Kind >= MarkRecord::KindCount || points < 0 ||
        points > in.remaining() / 8)
        return false;
    m.Points.reserve(points);
    for (qint32 i = 0; i < points; ++i) {
        const qint32 x = in.integer();
        m.Points.append(QPoint(x, in.integer()));
    }
    return !in.failed();
}

CommentRecord readRecord(Reader& in, qint32 version) {
    CommentRecord r;
    r.TipX = in.integer();
    r.TipY = in.integer();
    r.BoxLeft = in.integer();
    r.BoxTop = in.integer();
    r.PenWidth = in.integer();
    r.Text = in.string();
    r.FontName = in.string();
    r.FontSize = in.integer();
    r.FontColor = in.colour();
    r.LineColor = in.colour();
    r.FontBackgroundColor = in.colour();
    if (version >= 1)
        r.LinkedTo = in.integer();
    if (version >= 2) {
        r.TitleColor = in.colour();
        r.CommentBevel = in.integer();
    }
    if (version >= 3)
        r.TimeStamp = in.string();
    if (version >= 4) {
        r.CommentShadow = in.integer();
        r.TitleFontName = in.string();
        r.TitleFontSize = in.integer();
        r.TitleFontColor = in.colour();
        r.BoxWidth = in.integer();
        r.BoxHeight = in.integer();
    } else {
        // Before titles had a font of their own they used the comment's.
        r.TitleFontName = r.FontName;
        r.TitleFontSize = r.FontSize;
        r.TitleFontColor = r.FontColor;
    }
    return r;
}

} // namespace

namespace DocumentFile {

QByteArray write(const QByteArray& jpeg, const QList<CommentRecord>& records,
                 const QList<MarkRecord>& marks) {
    qsizetype capacity = 20 + jpeg.size();
    for (const CommentRecord& record : records)
        capacity += recordSize(record);
    for (const MarkRecord& mark : marks)
        capacity += markSize(mark);
    Writer out(capacity);
    out.integer(static_cast<qint32>(jpeg.size()));
    out.bytes(jpeg);
    out.integer(static_cast<qint32>(records.size()));
    if (!marks.isEmpty()) {
        out.integer(RecordSetMarker);
        out.integer(MarksVersion);
        for (const CommentRecord& record : records)
            writeRecord(out, record);
        out.integer(static_cast<qint32>(marks.size()));
        for (const MarkRecord& mark : marks)
            writeMark(out, mark);
    } else if (records.isEmpty()) {
        // The older program always left room for the marker and version.
        out.integer(0);
        out.integer(0);
    } else {
        out.integer(RecordSetMarker);
        out.integer(RecordVersion);
        for (const CommentRecord& record : records)
            writeRecord(out, record);
    }
    return out.take();
}

std::optional<Content> read(QByteArrayView file, bool withComments, Failure* failure) {
    if (failure)
        *failure = Failure::Damaged;
    Reader in(file);
    const QByteArrayView jpeg = in.block();
    if (in.failed())
        return std::nullopt;
    Content content;
    content.jpeg = jpeg.toByteArray();
    if (!withComments)
        return content;

    const qint32 count = in.integer();
    if (in.failed() || count < 0)
        return std::nullopt;
    // Without records, only a document with marks has the marker (older
    // ones leave zeros there, or nothing at all).
    if (count == 0 && in.peekInteger() != RecordSetMarker)
        return content;

    qint32 version = 0;
    if (in.peekInteger() == RecordSetMarker) {
        in.integer();
        version = in.integer();
        if (!in.failed() && version > MarksVersion && failure)
            *failure = Failure::Newer;
        if (in.failed() || version < 0 || version > MarksVersion)
            return std::nullopt;
    }
    // A count that cannot fit is refused before anything is allocated for it.
    if (count > in.remaining() / MinimumRecordSize[version])
        return std::nullopt;
    content.records.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        content.records.append(readRecord(in, version));
        if (in.failed())
            return std::nullopt;
    }
    if (version < MarksVersion)
        return content;
    const qint32 marks = in.integer();
    if (in.failed() || marks < 0 || marks > in.remaining() / MinimumMarkSize)
        return std::nullopt;
    content.marks.resize(marks);
    for (MarkRecord& mark : content.marks)
        if (!readMark(in, mark))
            return std::nullopt;
    return content;
}

qint32 claimedVersion(QByteArrayView file) {
    Reader in(file);
    in.block();
    in.integer();
    if (in.peekInteger() != RecordSetMarker)
        return 0;
    in.integer();
    return in.integer();
}

} // namespace DocumentFile
