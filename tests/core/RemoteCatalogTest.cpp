// The server's catalog against the two lists kept beside its SQL (src/core/schema): every
// function the shared login may execute is on remote_pvn_allow.txt, runs as its owner
// (SECURITY DEFINER) and pins its search_path; every built-in on remote_pvn_deny.txt is one the
// shared login cannot execute, tried as that login.
#include "PgFixture.h"
#include "core/db/RemoteDb.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString kExtension = QStringLiteral("extension ");

QStringList sorted(QSet<QString> set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

std::string joined(const QStringList& list) { return list.join(QStringLiteral("\n  ")).toStdString(); }

TEST(RemoteCatalogTest, EveryFunctionTheSharedLoginMayExecuteIsAllowListedRunsAsItsOwnerAndPinsItsPath) {
    ZV_REQUIRE_PG();
    QSet<QString> allowed, extensions;
    for (const QString& line : PgFixture::schemaList(QStringLiteral("remote_pvn_allow.txt"))) {
        if (line.startsWith(kExtension))
            extensions.insert(line.mid(kExtension.size()).trimmed());
        else
            allowed.insert(line);
    }
    ASSERT_GE(allowed.size(), 50) << "remote_pvn_allow.txt is missing or short";

    // Every function outside the system schemas that pvn may execute, with how it runs and the
    // extension it belongs to, if any.
    db::RemoteDb owner(PgFixture::adminConninfo());
    const db::Rows functions = owner.query(
        "SELECT p.oid::regprocedure::text, p.prosecdef, "
        "       coalesce('search_path=pg_catalog, public, pg_temp' = ANY (p.proconfig), false), "
        "       (SELECT e.extname::text FROM pg_depend d JOIN pg_extension e ON e.oid = d.refobjid "
        "        WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e') "
        "FROM pg_proc p "
        "WHERE p.pronamespace NOT IN ('pg_catalog'::regnamespace, 'information_schema'::regnamespace) "
        "  AND has_function_privilege('pvn', p.oid, 'EXECUTE')");
    ASSERT_TRUE(functions.ok()) << functions.error().toStdString();

    QSet<QString> executable;
    QStringList notDefiner, unpinned, foreignExtensions;
    for (const db::Row& f : functions) {
        const QString name = f.at(0).toString();
        if (!f.at(3).isNull()) {
            if (!extensions.contains(f.at(3).toString())) foreignExtensions << name + " (" + f.at(3).toString() + ")";
            continue;
        }
        executable.insert(name);
        if (!f.at(1).toBool()) notDefiner << name;
        if (!f.at(2).toBool()) unpinned << name;
    }
    EXPECT_TRUE(sorted(executable - allowed).isEmpty())
        << "pvn may execute these, which remote_pvn_allow.txt does not name:\n  "
        << joined(sorted(executable - allowed));
    EXPECT_TRUE(sorted(allowed - executable).isEmpty())
        << "remote_pvn_allow.txt names these, which pvn may not execute or which do not exist:\n  "
        << joined(sorted(allowed - executable));
    EXPECT_TRUE(notDefiner.isEmpty()) << "not SECURITY DEFINER:\n  " << joined(notDefiner);
    EXPECT_TRUE(unpinned.isEmpty()) << "search_path not pinned to pg_catalog, public, pg_temp:\n  " << joined(unpinned);
    EXPECT_TRUE(foreignExtensions.isEmpty()) << "extension functions pvn may execute:\n  " << joined(foreignExtensions);
}

TEST(RemoteCatalogTest, TheSharedLoginCannotExecuteAnyBuiltInOnTheDenyList) {
    ZV_REQUIRE_PG();
    const QStringList denied = PgFixture::schemaList(QStringLiteral("remote_pvn_deny.txt"));
    ASSERT_GE(denied.size(), 40) << "remote_pvn_deny.txt is missing or short";
    db::RemoteDb owner(PgFixture::adminConninfo());

    // The list keeps up with the server: every advisory-lock and large-object function and every
    // pgcrypto function is on it.
    const db::Rows inventory = owner.query(
        "SELECT DISTINCT n.nspname || '.' || p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
        "WHERE (n.nspname = 'pg_catalog' AND (p.proname ~ '^pg_(try_)?advisory_' OR p.proname ~ '^lo_' "
        "       OR p.proname IN ('loread', 'lowrite'))) "
        "   OR p.oid IN (SELECT d.objid FROM pg_depend d JOIN pg_extension e ON e.oid = d.refobjid "
        "                WHERE d.classid = 'pg_proc'::regclass AND d.deptype = 'e' AND e.extname = 'pgcrypto')");
    ASSERT_TRUE(inventory.ok()) << inventory.error().toStdString();
    ASSERT_GE(inventory.size(), 40u);
    QStringList unlisted;
    for (const db::Row& r : inventory)
        if (!denied.contains(r.at(0).toString())) unlisted << r.at(0).toString();
    EXPECT_TRUE(unlisted.isEmpty()) << "not on remote_pvn_deny.txt:\n  " << joined(unlisted);

    // Each overload of each listed name, called by pvn with typed Nulls: refused for want of the
    // right before it runs. (Each Null comes from a subquery: a strict function of constant Nulls
    // is folded to Null by the planner, which would never ask for the right.)
    db::RemoteDb pvn(PgFixture::conninfo());
    ASSERT_TRUE(pvn.isOpen()) << pvn.lastError().toStdString();
    for (const QString& name : denied) {
        const db::Rows calls = owner.query(
            "SELECT format('SELECT %I.%I(%s)', n.nspname, p.proname, "
            "              (SELECT coalesce(string_agg('(SELECT NULL::' || format_type(t, NULL) || ')', ', ' ORDER BY i), '') "
            "               FROM unnest(p.proargtypes::oid[]) WITH ORDINALITY a(t, i))), "
            "       has_function_privilege('pvn', p.oid, 'EXECUTE') "
            "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
            "WHERE n.nspname || '.' || p.proname = ?",
            {name});
        ASSERT_TRUE(calls.ok()) << calls.error().toStdString();
        EXPECT_FALSE(calls.empty()) << name.toStdString() << " is not a function of the server";
        for (const db::Row& call : calls) {
            const QString sql = call.at(0).toString();
            EXPECT_FALSE(call.at(1).toBool()) << sql.toStdString();
            EXPECT_LT(pvn.exec(sql), 0) << sql.toStdString();
            EXPECT_TRUE(pvn.lastError().contains(QStringLiteral("permission denied")))
                << sql.toStdString() << ": " << pvn.lastError().toStdString();
        }
    }
}

}  // namespace
