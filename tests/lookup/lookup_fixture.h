#pragma once

// The lookup dialogs' widget tests: the test plant with products and
// destinations with accents, quotes, "%", "_" and nulls, on an embedded
// connection; plus helpers that drive a modal dialog from inside its loop.

#include "core/error.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/plantdb.h"
#include "report_sql/report_sql.h"
#include "sql/translator.h"
#include "ui/error_box.h"

#include "app.h"
#include "plant.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lookup_test {

using r20::test::app;

struct Product {
    int code;
    const char *description; // nullptr: NULL
};

// Descriptions chosen for the search cases: three spellings of one accented
// word, a quote, a percent sign, an underscore against a plain letter, a null.
inline constexpr Product kProducts[] = {
    {10, "ALCATRA"},      {20, "ACEM"},    {30, "PICANHA"},     {40, "AÇÃO"},  {41, "ação"},
    {42, "Ação"},         {50, "O'BRIEN"}, {60, "50% GORDURA"}, {61, "500 GORDURA"},
    {70, "CORTE_A"},      {71, "CORTEXA"}, {80, nullptr},
};

struct Destination {
    int id;
    const char *sigla;
    const char *descricao;
    int ativo;
    const char *tipo;
};

inline constexpr Destination kDestinations[] = {
    {1, "MI", "Mercado Interno", 1, "D"}, {2, "UE", "União Europeia", 1, "D"}, {3, "EUA", "Estados Unidos", 0, "D"},
    {4, "CHN", "China", 1, "D"},          {5, "RUS", "Rússia", 0, "D"},        {6, "XX", "Outro tipo", 1, "X"},
};

// The destination lookup of the report window, as it calls the dialog.
inline const QString kDestinosSql = r20::report::sql::statement(u"pesquisa_destinos");
// The product lookup of the report window.
inline const QString kProdutosSql = r20::report::sql::statement(u"pesquisa_produtos");

// The test plant with the products and destinations above, and a connection
// to it as the module prepares one, but without a company.
class Plant {
public:
    static Plant &instance()
    {
        static Plant plant;
        return plant;
    }
    r20::db::Connection &connection() { return m_connection; }
    QString path() const { return m_plant.path; }

private:
    static void fill(r20::db::sqlite::Database &db)
    {
        db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        auto product = db.prepare(
            QStringLiteral("INSERT INTO %1 (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (?1, ?1, ?2)")
                .arg(r20::sql::sqliteTableName(QStringLiteral("VANDO_VEN"), QStringLiteral("PRODUTO"))));
        for (const Product &p : kProducts) {
            product.reset();
            product.bind(1, r20::Variant::fromInt32(p.code));
            product.bind(2, p.description ? r20::Variant::fromString(QString::fromUtf8(p.description)) : r20::Variant::null());
            while (product.step()) {
            }
        }
        auto destination = db.prepare(QStringLiteral("INSERT INTO %1 (ID_DESTINO_ABATE, SIGLA, DESCRICAO, ATIVO, TIPO_DESTINO) "
                                                     "VALUES (?1, ?2, ?3, ?4, ?5)")
                                          .arg(r20::sql::sqliteTableName(QStringLiteral("VANDO_PEC"), QStringLiteral("DESTINO_ABATE"))));
        for (const Destination &d : kDestinations) {
            destination.reset();
            destination.bind(1, r20::Variant::fromInt32(d.id));
            destination.bind(2, r20::Variant::fromString(QString::fromUtf8(d.sigla)));
            destination.bind(3, r20::Variant::fromString(QString::fromUtf8(d.descricao)));
            destination.bind(4, r20::Variant::fromInt32(d.ativo));
            destination.bind(5, r20::Variant::fromString(QString::fromUtf8(d.tipo)));
            while (destination.step()) {
            }
        }
    }

    Plant() : m_plant({.fill = fill})
    {
        r20::plantdb::install();
        m_connection.params().setValue(QStringLiteral("Database"), path());
        m_connection.params().setValue(QStringLiteral("User_Name"), QString::fromLatin1(r20::test::kUser));
        m_connection.params().setValue(QStringLiteral("Password"), QString::fromLatin1(r20::test::kPassword));
        m_connection.open();
        // The session as the module prepares it: the plant's tables answer only through the role.
        for (const QString &sql : {QStringLiteral("SET ROLE VANDO_USER IDENTIFIED BY ") + QString::fromLatin1(r20::test::kRolePassword),
                                   QStringLiteral("BEGIN VANDO.SET_NLS_PARAMETERS; END;")}) {
            r20::db::Query q(m_connection);
            q.setSql(sql);
            q.execSql();
        }
    }

    r20::test::Plant m_plant;
    r20::db::Connection m_connection;
};

// The same products reached through ODBC (the SQLite ODBC driver): the
// lookup's statements go to the driver as written, with positional parameters.
class OdbcProducts {
public:
    static OdbcProducts &instance()
    {
        static OdbcProducts products;
        return products;
    }
    r20::db::Connection &connection() { return m_connection; }

private:
    OdbcProducts()
    {
        m_connection.params().setValue(QStringLiteral("Database"),
                                       QStringLiteral("odbc:DRIVER=SQLite3;Database=%1").arg(m_dir.filePath(QStringLiteral("main.db"))));
        m_connection.open();
        auto exec = [&](const QString &sql, std::initializer_list<std::pair<const char *, r20::Variant>> params = {}) {
            r20::db::Query q(m_connection);
            q.setSql(sql);
            for (const auto &[name, value] : params)
                q.paramByName(QLatin1String(name)).setValue(value);
            q.execSql();
        };
        exec(QStringLiteral("ATTACH DATABASE '%1' AS vando_ven").arg(m_dir.filePath(QStringLiteral("ven.db"))));
        exec(QStringLiteral("PRAGMA case_sensitive_like = ON"));
        exec(QStringLiteral("CREATE TABLE vando_ven.produto (codigo_produto integer, descricao varchar(60))"));
        for (const Product &p : kProducts)
            exec(QStringLiteral("INSERT INTO vando_ven.produto VALUES (:codigo, :descricao)"),
                 {{"codigo", r20::Variant::fromInt32(p.code)},
                  {"descricao", p.description ? r20::Variant::fromString(QString::fromUtf8(p.description)) : r20::Variant::null()}});
    }

    QTemporaryDir m_dir;
    r20::db::Connection m_connection;
};

// Lets queued work (the showing's search) run.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Runs `body` inside the dialog's modal loop once its showing has settled;
// a dialog the body leaves open is cancelled so that a failing test never hangs.
inline void whileOpen(QDialog &dialog, std::function<void()> body)
{
    QTimer::singleShot(0, &dialog, [&dialog, body = std::move(body)] {
        settle();
        if (dialog.isVisible())
            body();
        if (dialog.isVisible())
            dialog.reject();
    });
}

// Error boxes are recorded instead of shown.
class ErrorBoxRecorder {
public:
    ErrorBoxRecorder()
    {
        m_previous = r20::ui::setErrorBoxHandler([this](QWidget *, const QString &message) { messages << message; });
    }
    ~ErrorBoxRecorder() { r20::ui::setErrorBoxHandler(m_previous); }
    QStringList messages;

private:
    r20::ui::ErrorBoxHandler m_previous;
};

// Answers the next message boxes with OK, keeping their texts.
class MessageBoxCloser {
public:
    MessageBoxCloser()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible()) {
                    texts << box->text();
                    box->accept();
                }
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Mouse on grid cells and titles (view coordinates of the visible layout).
inline void clickCell(QAbstractItemView *view, int row, int column)
{
    const QRect r = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

inline void doubleClickCell(QAbstractItemView *view, int row, int column)
{
    const QRect r = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

inline void clickTitle(QHeaderView *header, int section)
{
    const QPoint p(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p);
}

// Column texts of a view, row by row in display order.
inline QStringList columnTexts(QAbstractItemView *view, int column)
{
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, column).data().toString();
    return out;
}

} // namespace lookup_test
