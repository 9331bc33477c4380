#pragma once

#include "ByteView.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

// A view on screen with a fixed-width font, wide enough for `columns` characters a row.
struct ShownView {
    explicit ShownView(int columns = 40, int rows = 10) {
        view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const QFontMetricsF metrics(view.font());
        advance = metrics.horizontalAdvance(QLatin1Char('x'));
        const int width = static_cast<int>((columns + 0.5) * advance) + 8;
        const int height = static_cast<int>(rows * std::ceil(metrics.height())) + 6;
        view.resize(width + 2 * view.frameWidth(), height + 2 * view.frameWidth());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
    }
    void Set(const std::string& text, std::size_t anchor, std::size_t caret) {
        view.Document().SetText(text);
        view.Document().ClearHistory();
        view.SetSelection(anchor, caret);
    }
    // The middle of the caret's place before the byte at position.
    QPoint PointOf(std::size_t position) {
        const std::size_t anchor = view.Anchor();
        const std::size_t caret = view.Caret();
        view.SetSelection(position, position);
        const QPoint point = view.CaretRect().center();
        view.SetSelection(anchor, caret);
        return point;
    }
    // The start of every screen row of the text, each line wrapped afresh.
    std::vector<std::size_t> FreshRowStarts() const {
        std::vector<std::size_t> fresh;
        for (std::size_t line = 0; line < view.Document().LineCount(); ++line) {
            const std::vector<std::size_t> rows = view.RowStarts(line);
            fresh.insert(fresh.end(), rows.begin(), rows.end());
        }
        return fresh;
    }
    ByteDocument document;
    ByteView view{document};
    qreal advance = 1;
};
