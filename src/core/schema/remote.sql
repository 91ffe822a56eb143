-- The shared remote database (PostgreSQL 15). Loaded into an empty database by its owner.
-- User ids, examinees and exam categories are citext: they compare without regard to case.
-- Timestamps keep whole seconds. Passwords are stored only as bcrypt hashes (pgcrypto).

CREATE EXTENSION IF NOT EXISTS citext;
CREATE EXTENSION IF NOT EXISTS pgcrypto;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'pvn') THEN
    CREATE ROLE pvn LOGIN;
  END IF;
END
$$;

CREATE TABLE 总题库 (
  用户号 citext CHECK (length(用户号) <= 8),
  表情号 smallint,
  信誉度 smallint,
  发表日期 timestamp(0),
  修改日期 timestamp(0),
  位置 text,
  阶段 text,
  类别 text,
  性质 text,
  难度 text,
  排序 integer,
  发表号 varchar(20) NOT NULL UNIQUE,
  试卷号 varchar(20),
  近关联 text,
  问题 text,
  问TXT varchar(255),
  图片 text,
  位图 bytea,
  选A text,
  选B text,
  选C text,
  选D text,
  选E text,
  答案 varchar(20),
  图片2 text,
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
  审核日期 timestamp(0),
  总分钟数 integer,
  总得分数 double precision
);
CREATE INDEX 试卷库_排序 ON 试卷库 (排序, 编号);
CREATE INDEX 试卷库_用户号 ON 试卷库 (用户号);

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
  得分数 real
);
CREATE INDEX 考题库_考试人 ON 考题库 (考类, 考试人, 顺序号);
CREATE INDEX 考题库_发表号 ON 考题库 (发表号);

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
  UNIQUE (考类, 考试人)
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

-- The remote probe: the program version the server publishes, the parameter version of the
-- server's 版本表 and the server's clock.
CREATE FUNCTION "ReadRq7SqlVersion"(OUT "verRq7" real, OUT "verSql" real, OUT "SqlNow" timestamp(0))
LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT 原版号 FROM 版本表 WHERE 软件ID = 'PvnRiRe100'), 0)::real,
         coalesce((SELECT 新版号 FROM 版本表 WHERE 软件ID = 'PvnRiRe100'), 0)::real,
         localtimestamp(0)
$$;

-- The application role reads and writes the tables, but never a password column.
GRANT USAGE ON SCHEMA public TO pvn;
GRANT SELECT, INSERT, UPDATE, DELETE ON 总题库, 试卷库, 考题库, 考类表, 列位置, 列阶段, 列类别, 列难度, 列性质 TO pvn;
GRANT SELECT, UPDATE ON 版本表 TO pvn;
GRANT SELECT (用户号, 信誉度, 位关联, 位置, 阶段, 类别, 性质, 难度, 排序, 考题数, 考试分钟, 已用分钟, 背景色, 试卷号,
              总题号, 考题号, 虚拟金, 积分数, 加入日期, 登录日期, 修改日期, 身份, 远程否, 资金数, 上传数, 下载数, 姓名,
              性别, 身份证, QQ号, 邮件, 电话, 邮编, 地址, 开户行, 账号, 说明)
  ON 用户表 TO pvn;
GRANT UPDATE (信誉度, 位关联, 位置, 阶段, 类别, 性质, 难度, 排序, 考题数, 考试分钟, 已用分钟, 背景色, 试卷号, 总题号,
              考题号, 虚拟金, 积分数, 修改日期, 身份, 远程否, 资金数, 上传数, 下载数, 姓名, 性别, 身份证, QQ号, 邮件,
              电话, 邮编, 地址, 开户行, 账号, 说明)
  ON 用户表 TO pvn;
GRANT SELECT (主键, 考类, 考试人, 姓名, 部门, 电话, 设置日, 考试日, 有效日, 考毕否, 百分分, 总题分, 登录次数, 考试分钟,
              已用分钟, 考类排名, 知识题数, 知识对数, 判断题数, 判断对数, 单选题数, 单选对数, 多选题数, 多选对数,
              填空题数, 填空对数, 解答题数, 解答对数, 总题数, 总对数)
  ON 考生表 TO pvn;
GRANT UPDATE (考类, 考试人, 姓名, 部门, 电话, 设置日, 考试日, 有效日, 考毕否, 百分分, 总题分, 登录次数, 考试分钟,
              已用分钟, 考类排名, 知识题数, 知识对数, 判断题数, 判断对数, 单选题数, 单选对数, 多选题数, 多选对数,
              填空题数, 填空对数, 解答题数, 解答对数, 总题数, 总对数)
  ON 考生表 TO pvn;
GRANT DELETE ON 考生表 TO pvn;
GRANT USAGE, SELECT ON SEQUENCE 考题库_主键_seq, 考生表_主键_seq TO pvn;
GRANT EXECUTE ON FUNCTION "ReadRq7SqlVersion"() TO pvn;

-- The remote login: checks the id (letter case ignored) and the password against its bcrypt
-- hash, counts the login with the server's clock and answers the row without its password.
-- 结果: 0 no such user or a wrong password (nothing changes), 1 first login, 2 later login.
-- 登录日期 is the previous login's stamp; 加入日期 and 积分数 are after this login.
CREATE FUNCTION zv_login(p_id text, p_password text)
RETURNS TABLE (结果 integer, 用户号 citext, 信誉度 smallint, 位关联 varchar(20), 位置 varchar(20), 阶段 varchar(4),
               类别 varchar(8), 性质 text, 难度 text, 虚拟金 double precision, 积分数 double precision,
               加入日期 timestamp(0), 登录日期 timestamp(0))
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  u 用户表%ROWTYPE;
  stamp timestamp(0) := localtimestamp(0);
  code integer;
BEGIN
  SELECT * INTO u FROM 用户表 WHERE 用户表.用户号 = p_id::citext FOR UPDATE;
  IF NOT FOUND OR u.密码 IS NULL OR p_password IS NULL OR crypt(p_password, u.密码) <> u.密码 THEN
    RETURN QUERY SELECT 0, NULL::citext, NULL::smallint, NULL::varchar(20), NULL::varchar(20), NULL::varchar(4),
                        NULL::varchar(8), NULL::text, NULL::text, NULL::double precision, NULL::double precision,
                        NULL::timestamp(0), NULL::timestamp(0);
    RETURN;
  END IF;
  IF u.积分数 < 999999999 THEN
    u.积分数 := u.积分数 + 1;
  END IF;
  IF u.加入日期 IS NULL THEN
    code := 1;
    UPDATE 用户表 SET 积分数 = u.积分数, 加入日期 = stamp WHERE 用户表.用户号 = u.用户号;
    u.加入日期 := stamp;
  ELSE
    code := 2;
    UPDATE 用户表 SET 积分数 = u.积分数, 登录日期 = stamp WHERE 用户表.用户号 = u.用户号;
  END IF;
  RETURN QUERY SELECT code, u.用户号, u.信誉度, u.位关联, u.位置, u.阶段, u.类别, u.性质, u.难度, u.虚拟金, u.积分数,
                      u.加入日期, u.登录日期;
END
$$;
REVOKE ALL ON FUNCTION zv_login(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION zv_login(text, text) TO pvn;

-- Administrators set a password; only its hash is kept.
CREATE FUNCTION zv_hash_password(p_password text) RETURNS text
LANGUAGE sql VOLATILE AS $$ SELECT crypt(p_password, gen_salt('bf', 8)) $$;
