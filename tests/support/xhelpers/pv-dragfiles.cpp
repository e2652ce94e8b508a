// Another program's window that files are dragged from or dropped on, as a
// file manager does, through the desktop's real drag and drop.
//   pv-dragfiles source FILE...  a window titled "pv-dragsource": a press
//                                on it starts a drag of the files
//   pv-dragfiles target COPY     a window titled "pv-droptarget": the first
//                                file dropped on it is copied to COPY
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls)
        : m_urls(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("drag ended: %d\n", int(done));
        std::fflush(stdout);
    }

private:
    QList<QUrl> m_urls;
};

class Target : public QWidget {
public:
    explicit Target(QString copy)
        : m_copy(std::move(copy)) {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        const QList<QUrl> urls = event->mimeData()->urls();
        if (urls.isEmpty() || !urls[0].isLocalFile())
            return;
        QFile::remove(m_copy);
        QFile::copy(urls[0].toLocalFile(), m_copy + QStringLiteral(".part"));
        QFile::rename(m_copy + QStringLiteral(".part"), m_copy);
        event->acceptProposedAction();
    }

private:
    QString m_copy;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    std::unique_ptr<QWidget> window;
    if (args[1] == QLatin1String("source")) {
        QList<QUrl> urls;
        for (const QString& file : args.mid(2))
            urls << QUrl::fromLocalFile(file);
        window = std::make_unique<Source>(urls);
        window->setWindowTitle(QStringLiteral("pv-dragsource"));
    } else {
        window = std::make_unique<Target>(args[2]);
        window->setWindowTitle(QStringLiteral("pv-droptarget"));
    }
    window->resize(200, 200);
    window->show();
    return app.exec();
}
