#pragma once

#include <QString>
#include <QtGlobal>

// One job: the source path, the start time text and the duration text
// (empty for none). The list order is the conversion order.
struct JobRow {
    QString path;
    QString start;
    QString duration;
};
// Rows move in memory as plain bytes when the list grows.
Q_DECLARE_TYPEINFO(JobRow, Q_RELOCATABLE_TYPE);
