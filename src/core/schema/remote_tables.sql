-- The shared remote database (PostgreSQL 15): its tables and roles. Loaded first into an empty
-- database by its owner; the files of the server's functions follow in the order of
-- remote_load_order.txt (sessions and accounts, the exam's scoring, its filter parser, the
-- examinee's functions, the administrator's, the exchange).
-- User ids, examinees and exam categories are citext: they compare without regard to case.
-- Timestamps keep whole seconds. Passwords are stored only as bcrypt hashes (pgcrypto).
--
-- Security model. Every copy of the program can read the login pvn and its password from its
-- own database file, so whatever pvn may do, anyone may do. pvn therefore holds no right on
-- any table, sequence or schema object: it may connect (over TLS, see scripts/pg) and EXECUTE
-- the functions named in remote_pvn_allow.txt, nothing else. The functions decide who may do
-- what. The built-ins taken from PUBLIC below are named in remote_pvn_deny.txt; a test of the
-- catalog holds the server to both lists.
--
-- Conventions for every function that pvn may call (in every file that follows):
--   * LANGUAGE plpgsql (or sql) SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp,
--     every table named with its schema (public.用户表), then
--       REVOKE ALL ON FUNCTION f(...) FROM PUBLIC;  GRANT EXECUTE ON FUNCTION f(...) TO pvn;
--     (default privileges below already keep new functions from PUBLIC), and a line for it in
--     remote_pvn_allow.txt.
--   * A function that acts for a user takes the session token as its first argument and learns
--     who the user is only from it:
--       u := public.zv_session_user(p_token);      -- the caller's 用户表 row; raises 28000 when
--                                                  -- the token is wrong, expired or replaced
--     A read on a hot path may instead join public.zv_live_session s ON s.用户号 = t.用户号
--     WHERE s.令牌哈希 = public.zv_token_hash(p_token) and raise the same 28000 error when it
--     finds no row (zv_user_read does). Never take a user id, a level or an owner from the
--     client as the caller's identity.
--   * Rights: public.zv_is_admin(u) (an administrator the server holds, at level 8 or more),
--     public.zv_is_top_admin(u) (the top administrator, at level 9). Refuse with
--       RAISE EXCEPTION '...' USING ERRCODE = '42501';
--   * Every change of a level, a balance or a price is written with
--       PERFORM public.zv_audit_write(u.用户号, '用户表', target_id, '虚拟金', old::text, new::text);
--     (nothing is written when old and new are equal). The one point a login earns is not
--     audited: the login itself is kept in zv_login_attempt.
--   * A function that reads the clock into a timestamp without zone carries
--     SET TimeZone FROM CURRENT (the server's zone when the schema is loaded), so that a
--     session's own TimeZone cannot move it.
--   * A password check goes through zv_attempt_open / zv_attempt_record / zv_attempt_claim /
--     zv_attempt_outcome: the first call records the attempt and answers a ticket; the password
--     is compared only when the ticket is claimed in a later call, once the attempt is
--     committed and counted, and every path of the comparison pays one hash. The check takes
--     the program's device token of the key (zv_device_find) and the outcome of a success
--     answers the one to hand back (zv_attempt_outcome's text).
--   * A function never waits for a row lock that another session may hold while it waits
--     for its client: read without locking, and lock with NOWAIT or SKIP LOCKED.
--   * Nothing a function answers contains a password hash; personal columns go only to their
--     own user or an administrator.

CREATE EXTENSION IF NOT EXISTS citext;
CREATE EXTENSION IF NOT EXISTS pgcrypto;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'pvn') THEN
    CREATE ROLE pvn LOGIN;
  END IF;
END
$$;
-- pvn may open this many connections at once over the whole server: a room of 200 examinees,
-- each program keeping one pooled connection, and the administrators beside them.
ALTER ROLE pvn NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS CONNECTION LIMIT 250;
-- The bounds and formats of pvn's sessions are the server's: a connection through a pooler
-- passes no options of its own. A statement ends after 15 s, a transaction left idle after 60 s
-- (it would hold its locks and, behind a pooler, a server connection); values are written in
-- the forms the program reads.
ALTER ROLE pvn SET statement_timeout = '15s';
ALTER ROLE pvn SET idle_in_transaction_session_timeout = '60s';
ALTER ROLE pvn SET DateStyle = 'ISO, YMD';
ALTER ROLE pvn SET IntervalStyle = 'postgres';
ALTER ROLE pvn SET TimeZone = 'UTC';
ALTER ROLE pvn SET extra_float_digits = 1;
ALTER ROLE pvn SET bytea_output = 'hex';
ALTER ROLE pvn SET default_transaction_read_only = off;
ALTER ROLE pvn SET default_transaction_isolation = 'read committed';
-- These settings as the owner gave them: the owner's watchdog (zv_watch_login) puts them back
-- whenever pvn changed its own role's settings.
CREATE TABLE public.zv_login_settings (设置 text[] NOT NULL);
INSERT INTO public.zv_login_settings
SELECT coalesce((SELECT s.setconfig FROM pg_catalog.pg_db_role_setting s
                 WHERE s.setrole = 'pvn'::regrole AND s.setdatabase = 0), '{}');

-- Nothing created from here on is usable by PUBLIC unless granted by name.
ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
ALTER DEFAULT PRIVILEGES REVOKE ALL ON TABLES FROM PUBLIC;
ALTER DEFAULT PRIVILEGES REVOKE ALL ON SEQUENCES FROM PUBLIC;
REVOKE ALL ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO pvn;
-- Built-ins with which one connection could hurt the others are not PUBLIC's, and so not pvn's:
-- advisory locks (the shared lock table, and the keys the server's own calls take turns on), large
-- objects (they live outside every table's rights), pg_notify, the signals that end or cancel
-- other sessions of the login, setseed (the seed of a session that a pooler hands to the next
-- client would decide that client's random draws), and every pgcrypto function (bcrypt at any cost is seconds of
-- CPU a call). The server's functions use what they need as their owner.
DO $$
DECLARE
  f regprocedure;
BEGIN
  FOR f IN
    SELECT p.oid::regprocedure FROM pg_catalog.pg_proc p
    WHERE p.pronamespace = 'pg_catalog'::regnamespace
      AND (p.proname ~ '^pg_(try_)?advisory_' OR p.proname ~ '^lo_'
           OR p.proname IN ('loread', 'lowrite', 'pg_notify', 'pg_cancel_backend', 'pg_terminate_backend', 'setseed'))
    UNION
    SELECT d.objid::regprocedure FROM pg_catalog.pg_depend d JOIN pg_catalog.pg_extension e ON e.oid = d.refobjid
    WHERE d.classid = 'pg_catalog.pg_proc'::regclass AND d.deptype = 'e' AND e.extname = 'pgcrypto'
  LOOP
    EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
  END LOOP;
END
$$;
DO $$
BEGIN
  EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database());
  EXECUTE format('REVOKE ALL ON DATABASE %I FROM pvn', current_database());
  EXECUTE format('GRANT CONNECT ON DATABASE %I TO pvn', current_database());
END
$$;

CREATE TABLE 总题库 (
  用户号 citext CHECK (length(用户号) <= 8),
  表情号 smallint,
  信誉度 smallint,
  发表日期 timestamp(0),
  修改日期 timestamp(0),
  -- The classification codes and the pictures' formats are short: bounded to a width (kept as
  -- text, the type the functions answer them in) rather than to text_max_chars.
  位置 text CHECK (length(位置) <= 20),
  阶段 text CHECK (length(阶段) <= 20),
  类别 text CHECK (length(类别) <= 20),
  性质 text CHECK (length(性质) <= 20),
  难度 text CHECK (length(难度) <= 20),
  排序 integer,
  发表号 varchar(20) NOT NULL UNIQUE,
  试卷号 varchar(20),
  近关联 text,
  问题 text,
  问TXT varchar(255),
  图片 text CHECK (length(图片) <= 255),
  位图 bytea,
  选A text,
  选B text,
  选C text,
  选D text,
  选E text,
  答案 varchar(20),
  图片2 text CHECK (length(图片2) <= 255),
  位图2 bytea,
  解答 text,
  答题秒数 smallint,
  修改数 smallint,
  答题数 smallint,
  答对数 smallint,
  得分数 double precision,
  上传数 smallint,
  下载数 smallint,
  评价数 smallint,
  评价分 smallint,
  报错人 text,
  报错信息 text,
  审核员 text,
  审核日期 timestamp(0),
  评金员 text,
  虚拟金 smallint,
  随机数 real
);
CREATE INDEX 总题库_试卷号 ON 总题库 (试卷号, 排序, 发表号);
CREATE INDEX 总题库_用户号 ON 总题库 (用户号);
CREATE INDEX 总题库_位置 ON 总题库 (位置);
CREATE INDEX 总题库_性质 ON 总题库 (性质);

-- 性质 holds the type codes "0" to "15": two characters.
CREATE TABLE 试卷库 (
  排序 integer,
  编号 varchar(20) NOT NULL UNIQUE,
  名称 varchar(50),
  用户号 citext CHECK (length(用户号) <= 8),
  父关联 varchar(20),
  位置 varchar(20),
  阶段 varchar(4),
  类别 varchar(8),
  性质 varchar(2),
  难度 varchar(1),
  备注 varchar(2000),
  位关联 varchar(20),
  总题数 integer,
  知识题数 integer,
  判断题数 integer,
  单选题数 integer,
  多选题数 integer,
  填空题数 integer,
  解答题数 integer,
  未审题数 integer,
  图片题数 integer,
  修改否 boolean,
  信誉度 smallint,
  虚拟金 smallint,
  上传数 integer,
  下载数 integer,
  新建日期 timestamp(0),
  修改日期 timestamp(0),
  审核员 citext CHECK (length(审核员) <= 8),
  审核日期 timestamp(0) DEFAULT '2000-01-01',  -- the date "not reviewed" of a new paper
  总分钟数 integer,
  总得分数 double precision
);
CREATE INDEX 试卷库_排序 ON 试卷库 (排序, 编号);
CREATE INDEX 试卷库_用户号 ON 试卷库 (用户号);

-- Every row of a set is written once or more by the answers: room left on each page keeps
-- those updates on the page (no new index entries, less WAL).
CREATE TABLE 考题库 (
  主键 serial PRIMARY KEY,
  考类 citext,
  考试人 citext,
  顺序号 integer,
  发表号 varchar(20),
  性质 text,
  正确答案 varchar(20),
  考试回答 text,
  考试得分 real,
  考试时间 timestamp(0),
  标记人 text,
  附加 text,
  答题秒数 smallint,
  得分数 real,
  副本号 integer
) WITH (fillfactor = 90);
CREATE INDEX 考题库_考试人 ON 考题库 (考类, 考试人, 顺序号);
CREATE INDEX 考题库_发表号 ON 考题库 (发表号);
CREATE INDEX 考题库_副本号 ON 考题库 (副本号);

-- The questions of the built sets as they were when drawn (副本号 of 考题库): an exam shows, answers
-- and scores its own copy, so a later re-upload or deletion of the question in 总题库 neither
-- changes nor removes what an examinee sees. One copy serves every set row drawn from the same
-- question in one build; a copy no set row names any more is deleted with the rows.
CREATE TABLE public.zv_exam_question (
  副本号 serial PRIMARY KEY,
  发表号 varchar(20) NOT NULL,
  用户号 citext,
  表情号 smallint,
  信誉度 smallint,
  位置 text,
  阶段 text,
  类别 text,
  性质 text,
  难度 text,
  试卷号 varchar(20),
  问题 text,
  选A text,
  选B text,
  选C text,
  选D text,
  选E text,
  图片 text,
  位图 bytea,
  答案 varchar(20),
  图片2 text,
  位图2 bytea,
  解答 text,
  答题秒数 smallint,
  虚拟金 smallint
);
CREATE INDEX zv_exam_question_试卷号 ON public.zv_exam_question (试卷号);

-- 密码 holds a bcrypt hash (60 characters), never the password itself.
CREATE TABLE 用户表 (
  用户号 citext NOT NULL UNIQUE CHECK (length(用户号) <= 8),
  密码 text,
  信誉度 smallint,
  位关联 varchar(20),
  位置 varchar(20),
  阶段 varchar(4),
  类别 varchar(8),
  性质 text,
  难度 text,
  排序 integer,
  考题数 integer,
  考试分钟 integer,
  已用分钟 integer,
  背景色 smallint,
  试卷号 varchar(20),
  总题号 text,
  考题号 text,
  虚拟金 double precision,
  积分数 double precision,
  加入日期 timestamp(0),
  登录日期 timestamp(0),
  修改日期 timestamp(0),
  身份 varchar(20),
  远程否 text,
  资金数 numeric,
  上传数 integer,
  下载数 integer,
  姓名 text,
  性别 text,
  身份证 varchar(20),
  QQ号 varchar(20),
  邮件 varchar(50),
  电话 varchar(20),
  邮编 varchar(10),
  地址 text,
  开户行 text,
  账号 varchar(20),
  说明 text
);

CREATE TABLE 考类表 (
  考类 citext NOT NULL UNIQUE,
  单位 text,
  有效日 timestamp(0),
  条件串 text,
  选择串 text,
  排序串 text,
  设置日 timestamp(0),
  现用否 boolean,
  说明 text,
  总分钟数 integer,
  知识题分 real,
  判断题分 real,
  单选题分 real,
  多选题分 real,
  多选半分 real,
  填空题分 real,
  解答题分 real,
  总题数 integer,
  知识题数 integer,
  判断题数 integer,
  单选题数 integer,
  多选题数 integer,
  填空题数 integer,
  解答题数 integer
);

-- 密码 holds a bcrypt hash.

CREATE TABLE 考生表 (
  主键 serial PRIMARY KEY,
  考类 citext NOT NULL,
  考试人 citext NOT NULL,
  密码 text,
  姓名 text,
  部门 text,
  电话 text,
  设置日 timestamp(0),
  考试日 timestamp(0),
  有效日 timestamp(0),
  考毕否 boolean,
  百分分 real,
  总题分 real,
  登录次数 integer,
  考试分钟 integer,
  已用分钟 integer,
  考类排名 integer,
  知识题数 integer, 知识对数 integer,
  判断题数 integer, 判断对数 integer,
  单选题数 integer, 单选对数 integer,
  多选题数 integer, 多选对数 integer,
  填空题数 integer, 填空对数 integer,
  解答题数 integer, 解答对数 integer,
  总题数 integer,
  总对数 integer,
  UNIQUE (考类, 考试人),
  计时起点 timestamptz,
  -- The transaction that handed the exam in: keys and scores are shown to the examinee only
  -- once it is committed and only to a later transaction.
  交卷事务 xid8
);

-- The ranks of the administrators' ranking, apart from 考生表, so that the ranking never waits
-- on a row an examinee's own call holds. A rank here stands for 考生表.考类排名 until the set is
-- built again or the grid changes it.
CREATE TABLE public.zv_exam_rank (
  -- No foreign key: its check would lock the examinee's row, which the ranking must not wait on.
  考生主键 integer PRIMARY KEY,
  考类排名 integer NOT NULL
);

CREATE TABLE 列位置 (
  排序 integer, 编号 text NOT NULL UNIQUE, 名称 text, 英文名 text, 用户号 citext, 父关联 text,
  父计数 integer, 平计数 integer, 子计数 integer, 释义 text, 用否 boolean
);
CREATE TABLE 列阶段 (LIKE 列位置 INCLUDING ALL);
CREATE TABLE 列类别 (LIKE 列位置 INCLUDING ALL);
CREATE TABLE 列难度 (LIKE 列位置 INCLUDING ALL);
CREATE TABLE 列性质 (LIKE 列位置 INCLUDING ALL, 得分 real);

CREATE TABLE 版本表 (
  软件ID text NOT NULL UNIQUE,
  软件名称 text,
  软件显示 text,
  英文名称 text,
  英文显示 text,
  版权人 text,
  下载次数 integer,
  新版号 real,
  新版日期 timestamp(0),
  新版说明 text,
  原版号 real,
  原版日期 timestamp(0),
  原版说明 text,
  SQL数据库 text,
  Sql串地址 text,
  链接域名 text,
  链接页面 text,
  升级地址 text,
  备注 text,
  格式串 text
);
INSERT INTO 版本表 (软件ID, 软件名称, 软件显示, 英文名称, 英文显示, 版权人, 下载次数, 新版号, 新版日期, 原版号, 原版日期)
VALUES ('PvnRiRe100', 'Zorvik综合培训系统', 'Zorvik综合培训系统', 'Zorvik Trainer', 'Zorvik Trainer',
        'Zorvik', 0, 1, '2026-12-01', 1, '2026-12-01');

-- ---------------------------------------------------------------------------------------------
-- Server-held tables that pvn can neither read nor write.

-- Administrators the server knows, filled by scripts/pg from ZORVIK_SUPER_ADMIN (顶级) and
-- ZORVIK_ADMIN. The level that counts is still the one in the user's own 用户表 row.
CREATE TABLE public.zv_admin (
  用户号 citext PRIMARY KEY,
  顶级 boolean NOT NULL DEFAULT false
);

-- Server settings. The password checks of an id are counted per client address (the peer the
-- server sees): 'lockout_free_failures' failed checks in a row from one address go without a
-- wait, then each further check of the id from that address waits 'lockout_base_seconds',
-- doubled for each further failure up to 'lockout_max_seconds'; past 'lockout_id_failures'
-- failures of the id from all addresses together every address waits before each check of it.
-- A wait only delays: the right password after it always passes. A check that presents a device
-- token of its id (zv_device_token) is counted apart, on the token alone. 'session_minutes': how
-- long a token lives.
CREATE TABLE public.zv_setting (
  名称 text PRIMARY KEY,
  值 integer NOT NULL
);
-- Limits of what one call may send, far above what a real user sends: 'call_max_bytes' the
-- bytes of one call's values, 'text_max_chars' the characters of one free-text value (a question's
-- texts, an account's 说明, a note), 'paper_max_questions' the questions of one paper on the server.
INSERT INTO public.zv_setting VALUES ('lockout_base_seconds', 60), ('lockout_max_seconds', 300),
  ('lockout_free_failures', 5), ('lockout_id_failures', 100), ('session_minutes', 720), ('call_max_bytes', 100663296),
  ('text_max_chars', 1000000), ('paper_max_questions', 10000);
-- 'transaction_max_seconds': the age at which the owner's watchdog ends a transaction of pvn
-- (zv_watch_login): a program's transactions take milliseconds, a held one bars others' calls.
INSERT INTO public.zv_setting VALUES ('transaction_max_seconds', 30);
-- Device tokens: 'device_tokens_per_key' live tokens at most for one id (a user's few programs;
-- the ones used longest ago go first), each living 'device_token_days' after its last use.
INSERT INTO public.zv_setting VALUES ('device_tokens_per_key', 10), ('device_token_days', 90);
-- The ceiling of the password checks kept (zv_login_attempt): the newest 'attempt_rows_known'
-- checks of ids that exist and 'attempt_rows_unknown' of made-up ones (20,000 rows of made-up
-- keys take some 27 MB with their index entries; a real id's row is at most some 1.5 kB).
INSERT INTO public.zv_setting VALUES ('attempt_rows_known', 50000), ('attempt_rows_unknown', 20000);
-- The most examinees whose sets one call builds at once (zv_exam_build_category), so that its
-- transaction stays well within 'transaction_max_seconds'.
INSERT INTO public.zv_setting VALUES ('exam_build_category_max', 500);

-- Sessions: only the SHA-256 of a token is kept. A newer session of the same user ends the
-- older ones (a new login replaces the old token).
CREATE TABLE public.zv_session (
  令牌哈希 bytea PRIMARY KEY,
  序号 bigserial NOT NULL,
  用户号 citext NOT NULL,
  开始 timestamptz NOT NULL DEFAULT clock_timestamp(),
  过期 timestamptz NOT NULL
);
CREATE INDEX zv_session_用户号 ON public.zv_session (用户号, 序号 DESC);

-- Password checks per key (a typed user id; a key over 100 characters by its hash) and client
-- address. A check
-- is recorded, and committed, before any password is compared: the row counts as a failure from
-- then on, and only the later claim of its ticket compares the password and records a success.
-- So a caller who rolls back a check or its claim undoes nothing of the count. Only the
-- ticket's SHA-256 is kept (票据哈希); 密文 holds what the claim needs (the typed password, for a
-- change also the new one), encrypted with the ticket itself, which only the caller holds, and
-- cleared when claimed. 设备 is the device token the check presented (zv_device_token.序号), NULL
-- for a check without one: the two are counted apart. Rows a day old are purged as checks run,
-- and one key (one device token) keeps only as many rows as the count reads (zv_attempt_record).
-- The whole table has a ceiling however many keys and addresses a client cycles: 已知 marks the
-- check of a key that exists (a user, an examinee), 轮次 numbers the checks of known and of
-- unknown keys apart (two sequences), and only the newest 'attempt_rows_unknown' checks of
-- unknown keys and 'attempt_rows_known' of known ones are kept: a flood of made-up keys pushes
-- out only its own kind, never the count of a real id. A check of an unknown key keeps no
-- secret (its claim can only fail). Autovacuum keeps the file at the size of that many rows.
CREATE SEQUENCE public.zv_login_attempt_known_seq;
CREATE SEQUENCE public.zv_login_attempt_unknown_seq;
CREATE TABLE public.zv_login_attempt (
  序号 bigserial PRIMARY KEY,
  用户号 citext NOT NULL CHECK (length(用户号) <= 100),
  种类 text NOT NULL DEFAULT 'login',
  时间 timestamptz NOT NULL DEFAULT clock_timestamp(),
  成功 boolean NOT NULL,
  事务号 bigint NOT NULL DEFAULT txid_current(),
  票据哈希 bytea UNIQUE,
  已取 boolean NOT NULL DEFAULT false,
  地址 inet,
  密文 bytea,
  设备 bigint,
  已知 boolean NOT NULL DEFAULT false,
  轮次 bigint NOT NULL DEFAULT nextval('public.zv_login_attempt_unknown_seq')
) WITH (autovacuum_vacuum_scale_factor = 0.05, autovacuum_vacuum_threshold = 1000);
CREATE INDEX zv_login_attempt_用户号 ON public.zv_login_attempt (用户号, 序号 DESC);
CREATE INDEX zv_login_attempt_轮次 ON public.zv_login_attempt (已知, 轮次);
CREATE INDEX zv_login_attempt_事务号 ON public.zv_login_attempt (事务号);
CREATE INDEX zv_login_attempt_时间 ON public.zv_login_attempt (时间);

-- Device tokens, as OWASP's device cookies: after a successful check of a key (a user id, an
-- examinee of a category) the server hands the program a random token for that key, keeps only
-- its SHA-256, and counts the later checks that present it apart from all others, so that
-- failures of other clients behind the same address (a NAT, a pooler) cannot keep out a program
-- that has passed before. A token grants nothing else: the password is checked all the same.
CREATE TABLE public.zv_device_token (
  序号 bigserial PRIMARY KEY,
  用户号 citext NOT NULL CHECK (length(用户号) <= 100),
  令牌哈希 bytea NOT NULL UNIQUE,
  过期 timestamptz NOT NULL
);
CREATE INDEX zv_device_token_用户号 ON public.zv_device_token (用户号, 过期 DESC);
CREATE INDEX zv_device_token_过期 ON public.zv_device_token (过期);

-- Changes of levels, balances and prices: who, when, what, old and new value.
CREATE TABLE public.zv_audit (
  主键 bigserial PRIMARY KEY,
  时间 timestamptz NOT NULL DEFAULT clock_timestamp(),
  操作人 citext NOT NULL,
  表名 text NOT NULL,
  键 text,
  列名 text NOT NULL,
  旧值 text,
  新值 text
);

-- Exam sessions: only the SHA-256 of a token is kept; an examinee has one session at most, a
-- newer sign-in replacing the older one.
CREATE TABLE public.zv_exam_session (
  令牌哈希 bytea PRIMARY KEY,
  序号 bigserial NOT NULL,
  考生主键 integer NOT NULL REFERENCES public.考生表 (主键) ON DELETE CASCADE,
  过期 timestamptz NOT NULL,
  -- The rows of the set the sheet shows in this sitting, fixed at the sign-in.
  题数 integer NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX zv_exam_session_考生 ON public.zv_exam_session (考生主键);

-- One row per user and paper bought: the first download is charged the price, a later one
-- 1 coin for a priced paper; 次数 counts the user's downloads of it. The questions and pictures of a paper may be read for an hour
-- after a download was granted.
CREATE TABLE public.zv_purchase (
  用户号 citext NOT NULL,
  编号 varchar(20) NOT NULL,
  次数 integer NOT NULL DEFAULT 1,
  首次 timestamptz NOT NULL DEFAULT clock_timestamp(),
  最近 timestamptz NOT NULL DEFAULT clock_timestamp(),
  PRIMARY KEY (用户号, 编号)
);
-- The ledger counts the downloads of a paper (the library's 下载数), so that a download writes
-- only its buyer's rows and never waits for the paper row.
CREATE INDEX zv_purchase_编号 ON public.zv_purchase (编号);

-- Paper numbers kept for the server's own use (an exam's own questions): the library neither
-- lists nor hands out such a paper, and only administrators upload to it. Filled by the owner.
CREATE TABLE public.zv_unlisted_paper (
  编号 varchar(20) PRIMARY KEY
);

-- The question numbers a running upload has sent, so that its finish can remove the paper's
-- older questions that were not sent again.
CREATE TABLE public.zv_upload_sent (
  编号 varchar(20) NOT NULL,
  发表号 varchar(20) NOT NULL,
  PRIMARY KEY (编号, 发表号)
);

-- 'user_max_bytes': what the questions of one user below level 8 may store on the server in all
-- (pictures and texts), 100 MB.
INSERT INTO public.zv_setting VALUES ('upload_min_questions', 30), ('picture_max_bytes', 20971520),
  ('download_window_minutes', 60), ('user_max_bytes', 104857600);

-- What each user's questions of 总题库 store (zv_question_bytes summed over the rows the user
-- owns), kept by the triggers of 总题库 in the transaction of every change (remote_exchange.sql),
-- so that the upload reads a user's store from one row. One row per owner, written only when the
-- owner's sum changes: a change locks the rows of the users whose questions it changes, no other.
CREATE TABLE public.zv_user_store (
  用户号 citext PRIMARY KEY,
  字节数 bigint NOT NULL DEFAULT 0
);

-- The sessions in force: not expired and not replaced by a newer login of the same user.
-- A view, so that a query that joins it is planned as one statement.
CREATE VIEW public.zv_live_session AS
  SELECT s.* FROM public.zv_session s
  WHERE s.过期 > clock_timestamp()
    AND NOT EXISTS (SELECT 1 FROM public.zv_session o WHERE o.用户号 = s.用户号 AND o.序号 > s.序号);

-- The exam sessions in force: not expired (a replaced one is gone, an examinee having one
-- session at most). A view, as zv_live_session is for users.
CREATE VIEW public.zv_live_exam_session AS
  SELECT s.* FROM public.zv_exam_session s WHERE s.过期 > clock_timestamp();
