-- The remote exam as the examinee sits it. Loaded after remote_exam_filter.sql and follows the
-- conventions of remote_tables.sql: pvn only executes these functions; every function is
-- SECURITY DEFINER with the pinned search path and the server's zone (SET TimeZone FROM
-- CURRENT), and runs as one transaction on the server's clock.
--
-- An examinee signs in with the exam password (a bcrypt hash in 考生表.密码) and receives an
-- exam token; the server keeps only its SHA-256. With that token the examinee reads the
-- question set (without answer keys and explanations until the hand-in), answers (scored
-- here), ticks the minutes, seals and hands in. The minutes are counted from the server's
-- clock: 计时起点 is the start of the minutes not yet added to 已用分钟 while the exam is open,
-- so a client that is killed or never ticks loses nothing and cannot stop its clock.

-- ---------------------------------------------------------------------------------------------
-- Helpers. Not callable by pvn.

-- The exam password's hash. Six-digit passwords are guarded by the sign-in lockout, not by the
-- hash's cost, so a cheaper cost keeps a room of examinees signing in at once quick.
CREATE FUNCTION public.zv_exam_hash(p_password text) RETURNS text
LANGUAGE sql VOLATILE AS $$
  SELECT public.crypt(p_password, public.gen_salt('bf', 8))
$$;

-- The examinee of an exam token. Raises 28000 when the token is unknown, expired or replaced.
CREATE FUNCTION public.zv_exam_session_examinee(p_token text) RETURNS public.考生表
LANGUAGE plpgsql STABLE AS $$
DECLARE
  -- Hashed once, not once for each session the plan may scan; a text far longer than a token is
  -- refused before it is hashed.
  token_hash constant bytea := public.zv_token_hash(public.zv_exam_token_text(p_token));
  e public.考生表;
BEGIN
  SELECT k.* INTO e
  FROM public.zv_live_exam_session s JOIN public.考生表 k ON k.主键 = s.考生主键
  WHERE s.令牌哈希 = token_hash;
  IF NOT FOUND THEN
    RAISE EXCEPTION '考试登录已失效，请重新登录。' USING ERRCODE = '28000';
  END IF;
  RETURN e;
END
$$;

-- The token text of an exam call: a text longer than any token is refused (28000, as an unknown
-- token) before any work.
CREATE FUNCTION public.zv_exam_token_text(p_token text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF octet_length(p_token) > 128 THEN
    RAISE EXCEPTION '考试登录已失效，请重新登录。' USING ERRCODE = '28000';
  END IF;
  RETURN coalesce(p_token, '');
END
$$;

-- An examinee's rank: the ranking's own row when there is one, else 考生表's.
CREATE FUNCTION public.zv_exam_rank_of(e public.考生表) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT r.考类排名 FROM public.zv_exam_rank r WHERE r.考生主键 = e.主键), e.考类排名)
$$;

-- Refuses (22001) an exam category or examinee id longer than any the tables hold, before any work.
CREATE FUNCTION public.zv_exam_check_ids(VARIADIC p_ids text[]) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  PERFORM public.zv_check_width('考类或考生号', t, 100) FROM unnest(p_ids) t;
END
$$;

-- Whether an examinee's exam was handed in by a transaction committed before the current one
-- (an older hand-in or one an administrator set counts as committed). Only then are keys,
-- explanations, points, scores and reports answered to the examinee's own calls: a transaction
-- that could still roll back releases nothing, neither its own hand-in nor one the time forced.
CREATE FUNCTION public.zv_exam_released(e public.考生表) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT coalesce(e.考毕否, false)
     AND (e.交卷事务 IS NULL OR coalesce(pg_xact_status(e.交卷事务)::text, 'committed') = 'committed')
$$;

-- The key an examinee's sign-in checks are counted under, beside the users' login attempts
-- (a long one by its hash, see zv_attempt_key).
CREATE FUNCTION public.zv_exam_login_key(p_category text, p_examinee text) RETURNS citext
LANGUAGE sql IMMUTABLE AS $$
  SELECT public.zv_attempt_key('考试:' || lower(btrim(coalesce(p_category, ''))) || ':' || lower(btrim(coalesce(p_examinee, ''))))
$$;

-- Hands in an examinee's exam: the minutes settled, 考毕否 set, the clock stopped, the handing-in
-- transaction noted and the report written, all in the caller's transaction. Repeating it
-- changes nothing further. The report it answers is for the caller's own use, never the
-- examinee's: that transaction has not committed yet.
CREATE FUNCTION public.zv_exam_finish(p_key integer) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  UPDATE public.考生表 SET 考毕否 = true, 计时起点 = NULL, 交卷事务 = pg_current_xact_id()
  WHERE 主键 = p_key AND NOT coalesce(考毕否, false);
  RETURN public.zv_exam_score_row(p_key);
END
$$;

-- The class of the advisory lock by which the calls of one examinee take turns (its key is the
-- examinee's 主键), held to the end of the transaction and never waited for: one that another
-- call holds is refused with 55P03. Answers take it shared, so that they write no lock into the
-- examinee's row; whatever changes the exam's state (the minutes, the seal, the hand-in, an
-- administrator's edit) takes it exclusive, so that it waits for no answer held open in a
-- transaction, nor does such an answer outlive it.
CREATE FUNCTION public.zv_exam_turn_class() RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT 7340
$$;

-- Brings an examinee's minutes up to the server's clock: whole minutes since 计时起点 move into
-- 已用分钟; when the minutes allowed are used up the exam is handed in. Answers the row.
-- The examinee's turn is taken exclusive and its row locked first (neither waited for: one
-- another call holds is refused with 55P03), so that an answer, a tick, a seal and the hand-in
-- of one examinee take turns, each on the row as the one before it left it.
CREATE FUNCTION public.zv_exam_settle(p_key integer) RETURNS public.考生表
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  e public.考生表;
  whole integer;
BEGIN
  IF NOT pg_try_advisory_xact_lock(public.zv_exam_turn_class(), p_key) THEN
    RAISE EXCEPTION '考生的另一项操作尚未结束，请稍后再试。' USING ERRCODE = '55P03';
  END IF;
  SELECT * INTO e FROM public.考生表 WHERE 主键 = p_key FOR UPDATE NOWAIT;
  IF coalesce(e.考毕否, false) OR e.计时起点 IS NULL THEN
    RETURN e;
  END IF;
  whole := floor(extract(epoch FROM clock_timestamp() - e.计时起点) / 60)::integer;
  IF whole > 0 THEN
    UPDATE public.考生表 SET 已用分钟 = coalesce(已用分钟, 0) + whole, 计时起点 = 计时起点 + make_interval(mins => whole)
    WHERE 主键 = p_key AND 计时起点 = e.计时起点 AND NOT coalesce(考毕否, false);
    SELECT * INTO e FROM public.考生表 WHERE 主键 = p_key;
  END IF;
  IF NOT coalesce(e.考毕否, false) AND coalesce(e.已用分钟, 0) >= coalesce(e.考试分钟, 0) THEN
    PERFORM public.zv_exam_finish(p_key);
    SELECT * INTO e FROM public.考生表 WHERE 主键 = p_key;
  END IF;
  RETURN e;
END
$$;

-- What the client may see of an examinee and its category (no password, no filter). The score,
-- the right counts and the rank only once the hand-in is released (zv_exam_released).
CREATE FUNCTION public.zv_exam_examinee_json(e public.考生表) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object(
    'examinee', CASE WHEN public.zv_exam_released(e)
                     THEN to_jsonb(e) - '密码' - '计时起点' - '主键' - '交卷事务'
                          || jsonb_build_object('考类排名', public.zv_exam_rank_of(e))
                     ELSE to_jsonb(e) - '密码' - '计时起点' - '主键' - '交卷事务' - '百分分' - '考类排名' - '总对数'
                          - '知识对数' - '判断对数' - '单选对数' - '多选对数' - '填空对数' - '解答对数' END,
    'category', (SELECT to_jsonb(c) - '条件串' FROM public.考类表 c WHERE c.考类 = e.考类),
    'server_time', to_char(clock_timestamp()::timestamp(0), 'YYYY-MM-DD"T"HH24:MI:SS'))
$$;

-- ---------------------------------------------------------------------------------------------
-- The sign-in: no login needed.

-- The categories open for sign-in: 有效日 later than the server's date, newest name first.
CREATE FUNCTION public.zv_exam_categories() RETURNS TABLE (考类 citext)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
  SELECT c.考类 FROM public.考类表 c WHERE c.考类 > ' ' AND c.有效日::date > clock_timestamp()::date ORDER BY c.考类 DESC
$$;
REVOKE ALL ON FUNCTION public.zv_exam_categories() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_categories() TO pvn;

-- The examinee ids of a category open for sign-in, in order. A category name over 400 bytes is
-- refused before anything reads it.
CREATE FUNCTION public.zv_exam_examinees(p_category text) RETURNS TABLE (考试人 citext)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
BEGIN
  PERFORM public.zv_check_short('考类', p_category);
  RETURN QUERY SELECT k.考试人 FROM public.考生表 k
               WHERE k.考类 = p_category::citext AND k.有效日::date > clock_timestamp()::date ORDER BY k.考试人;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinees(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinees(text) TO pvn;

-- Records a check of an examinee's password like the users' login: the check is counted before
-- anything is compared and answers only a ticket; zv_exam_identity or zv_exam_signin compare the
-- password once the check is committed. No row is read here, so every check costs the same.
-- 结果: 0 recorded (票据 is the ticket); 3 not recorded: wait 等待秒数 more seconds after failed
-- checks. A category or examinee id over 400 bytes is refused before any work. p_device is the
-- device token a program was handed at an earlier right password of this examinee (the claim's
-- 设备令牌), counted apart as zv_login counts it.
CREATE FUNCTION public.zv_exam_check(p_category text, p_examinee text, p_password text, p_device text DEFAULT NULL)
RETURNS TABLE (结果 integer, 等待秒数 integer, 票据 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  key citext;
  device bigint;
  wait integer;
BEGIN
  PERFORM public.zv_check_short('考类', p_category);
  PERFORM public.zv_check_short('考生', p_examinee);
  key := public.zv_exam_login_key(p_category, p_examinee);
  device := public.zv_device_find(key, p_device);
  wait := public.zv_attempt_open(key, device);
  IF wait > 0 THEN
    RETURN QUERY SELECT 3, wait, NULL::text;
    RETURN;
  END IF;
  -- The examinee and the password (none when over 72 bytes: it fails), for the claim.
  RETURN QUERY SELECT 0, 0, public.zv_attempt_record('exam', key,
    jsonb_build_array(btrim(coalesce(p_category, '')), btrim(coalesce(p_examinee, '')),
                      CASE WHEN octet_length(p_password) <= 72 THEN coalesce(p_password, '') END)::text, device,
    EXISTS (SELECT 1 FROM public.考生表 k WHERE k.考类 = btrim(coalesce(p_category, ''))::citext
                                           AND k.考试人 = btrim(coalesce(p_examinee, ''))::citext));
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_check(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_check(text, text, text, text) TO pvn;

-- The outcome of a zv_exam_check ticket, once: the password is compared here, at one hash's
-- work whatever the answer. An examinee whose stored password is empty (none given out yet)
-- passes with an empty password. 结果: 1 right (考生主键 set); 0 wrong or no such examinee;
-- 7 other checks of the examinee from the same address recorded meanwhile make this one wait
-- 等待秒数 seconds (nothing compared); 8 the ticket is unknown, used, too old or its check is not
-- committed yet. With 1, 设备令牌 is the device token to hand the program (a new one when the
-- check presented no live one, else NULL).
CREATE FUNCTION public.zv_exam_claim(p_ticket text, OUT 结果 integer, OUT 考生主键 integer, OUT 等待秒数 integer,
                                     OUT 设备令牌 text)
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  -- The exam passwords' cost (zv_exam_hash) for every path that has no hash to compare.
  dummy constant text := '$2a$08$CwTycUXWue0Thq9StjUM0uJ8DPLKXt1FYlwYpQW9Tq8Rv2pS2T9Ga';
  c record;
  typed jsonb;
  e public.考生表;
  ok boolean;
BEGIN
  考生主键 := NULL;
  等待秒数 := 0;
  SELECT * INTO c FROM public.zv_attempt_claim('exam', p_ticket);
  IF c.序号 IS NULL THEN
    结果 := 8;
    RETURN;
  END IF;
  IF c.等待秒 > 0 THEN
    结果 := 7;
    等待秒数 := c.等待秒;
    RETURN;
  END IF;
  typed := c.秘密::jsonb;
  SELECT * INTO e FROM public.考生表 k WHERE k.考类 = (typed ->> 0)::citext AND k.考试人 = (typed ->> 1)::citext;
  IF e.主键 IS NOT NULL AND coalesce(e.密码, '') = '' THEN
    PERFORM public.zv_password_matches(NULL, typed ->> 2, dummy);
    ok := (typed ->> 2) = '';
  ELSE
    ok := public.zv_password_matches(e.密码, typed ->> 2, dummy);
    ok := ok AND e.主键 IS NOT NULL;
  END IF;
  设备令牌 := public.zv_attempt_outcome(c.序号, ok);
  结果 := CASE WHEN ok THEN 1 ELSE 0 END;
  考生主键 := CASE WHEN ok THEN e.主键 END;
END
$$;

-- The identity step: for a ticket of the right password, the stored name, department and
-- telephone and the stage of the exam. 结果, 等待秒数 and 设备令牌 as zv_exam_claim; the identity
-- only with 1.
CREATE FUNCTION public.zv_exam_identity(p_ticket text)
RETURNS TABLE (结果 integer, 等待秒数 integer, 姓名 text, 部门 text, 电话 text, 考毕否 boolean, 登录次数 integer,
               设备令牌 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  chk record;
BEGIN
  SELECT * INTO chk FROM public.zv_exam_claim(left(p_ticket, 200));
  IF chk.结果 <> 1 THEN
    RETURN QUERY SELECT chk.结果, chk.等待秒数, NULL::text, NULL::text, NULL::text, NULL::boolean, NULL::integer,
                        NULL::text;
    RETURN;
  END IF;
  RETURN QUERY SELECT 1, 0, k.姓名, k.部门, k.电话, coalesce(k.考毕否, false), coalesce(k.登录次数, 0), chk.设备令牌
               FROM public.考生表 k WHERE k.主键 = chk.考生主键;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_identity(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_identity(text) TO pvn;

-- The sign-in, for a ticket of the right password (the identity texts bounded first). It fixes the
-- rows the sheet shows in this sitting (the first 总题数, at most 120), takes the typed identity for each of name (under 2
-- characters stored), department (under 2) and telephone (under 6) that is not complete yet,
-- trimmed and cut to 20 characters, counts the sign-in, stamps 考试日 on the first, starts the
-- exam clock of an open exam and answers an exam token. The checks go in this order, the first
-- that fails answering (nothing is written then): the password (结果 as zv_exam_claim), the
-- identity (6 when it would stay incomplete), the category (9 when its row is gone), the
-- validity (4 when the category or the examinee has expired). 设备令牌 as zv_exam_claim's, with
-- every answer after a right password.
CREATE FUNCTION public.zv_exam_signin(p_ticket text, p_姓名 text, p_部门 text, p_电话 text)
RETURNS TABLE (结果 integer, 等待秒数 integer, 令牌 text, 设备令牌 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  chk record;
  e public.考生表;
  c public.考类表;
  name text;
  dept text;
  phone text;
  token text;
  shown integer;
BEGIN
  PERFORM public.zv_check_texts('姓名', p_姓名, p_部门, p_电话);
  SELECT * INTO chk FROM public.zv_exam_claim(left(p_ticket, 200));
  IF chk.结果 <> 1 THEN
    RETURN QUERY SELECT chk.结果, chk.等待秒数, NULL::text, NULL::text;
    RETURN;
  END IF;
  SELECT * INTO e FROM public.考生表 WHERE 主键 = chk.考生主键;
  name := CASE WHEN length(coalesce(e.姓名, '')) < 2 THEN left(btrim(coalesce(p_姓名, '')), 20) ELSE e.姓名 END;
  dept := CASE WHEN length(coalesce(e.部门, '')) < 2 THEN left(btrim(coalesce(p_部门, '')), 20) ELSE e.部门 END;
  phone := CASE WHEN length(coalesce(e.电话, '')) < 6 THEN left(btrim(coalesce(p_电话, '')), 20) ELSE e.电话 END;
  IF length(name) < 2 OR length(dept) < 2 OR length(phone) < 6 THEN
    RETURN QUERY SELECT 6, 0, NULL::text, chk.设备令牌;
    RETURN;
  END IF;
  SELECT * INTO c FROM public.考类表 x WHERE x.考类 = e.考类;
  IF NOT FOUND THEN
    RETURN QUERY SELECT 9, 0, NULL::text, chk.设备令牌;
    RETURN;
  END IF;
  IF NOT coalesce(e.有效日::date > clock_timestamp()::date, false) OR NOT coalesce(c.有效日::date > clock_timestamp()::date, false) THEN
    RETURN QUERY SELECT 4, 0, NULL::text, chk.设备令牌;
    RETURN;
  END IF;
  PERFORM 1 FROM public.考生表 k WHERE k.主键 = e.主键 FOR UPDATE NOWAIT;
  -- The sheet of this sitting shows this many rows, whatever the administrators change later.
  SELECT least(greatest(coalesce(k.总题数, 0), 0), 120) INTO shown FROM public.考生表 k WHERE k.主键 = e.主键;
  UPDATE public.考生表 SET 姓名 = name, 部门 = dept, 电话 = phone, 登录次数 = coalesce(登录次数, 0) + 1,
    考试日 = CASE WHEN coalesce(登录次数, 0) < 1 THEN clock_timestamp()::timestamp(0) ELSE 考试日 END,
    计时起点 = CASE WHEN coalesce(考毕否, false) THEN NULL ELSE coalesce(计时起点, clock_timestamp()) END
  WHERE 主键 = e.主键;
  PERFORM public.zv_exam_settle(e.主键);
  token := encode(public.gen_random_bytes(32), 'hex');
  -- The new session replaces the examinee's older one (one at most); sessions expired a day ago go.
  DELETE FROM public.zv_exam_session s WHERE s.考生主键 = e.主键;
  INSERT INTO public.zv_exam_session (令牌哈希, 考生主键, 过期, 题数)
  VALUES (public.zv_token_hash(token), e.主键, clock_timestamp() + make_interval(mins => public.zv_setting_value('session_minutes', 720)), shown);
  DELETE FROM public.zv_exam_session s WHERE s.ctid IN (
    SELECT o.ctid FROM public.zv_exam_session o WHERE o.过期 < clock_timestamp() - interval '1 day'
    LIMIT 100 FOR UPDATE SKIP LOCKED);
  RETURN QUERY SELECT 1, 0, token, chk.设备令牌;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_signin(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_signin(text, text, text, text) TO pvn;

-- ---------------------------------------------------------------------------------------------
-- The exam: an exam token first.

-- The signed-in examinee and its category, the minutes brought up to the server's clock.
CREATE FUNCTION public.zv_exam_me(p_token text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  e public.考生表 := public.zv_exam_session_examinee(p_token);
BEGIN
  RETURN public.zv_exam_examinee_json(public.zv_exam_settle(e.主键));
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_me(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_me(text) TO pvn;

-- The examinee's question set joined with its copies of the questions taken at the draw: the
-- rows fixed at the sign-in (the first 总题数, at most 120) in 顺序号 order, so that a re-read
-- shows the same rows whatever the administrators change meanwhile. Until the hand-in is
-- released (committed by an earlier transaction, zv_exam_released) nothing tells right from
-- wrong or names where a question comes from: no points earned (考试得分), no answer key or
-- explanation, no question number (发表号), paper (试卷号) or owner; all of them after it.
-- Pictures go by the row's 主键 (zv_exam_picture).
CREATE FUNCTION public.zv_exam_sheet(p_token text)
RETURNS TABLE (主键 integer, 考类 citext, 顺序号 integer, 发表号 varchar(20), 考试人 citext, 考试回答 text,
               考试得分 real, 考试时间 timestamp(0), 标记人 text, 附加 text, 用户号 citext, 表情号 smallint,
               信誉度 smallint, 位置 text, 阶段 text, 类别 text, 性质 text, 难度 text, 试卷号 varchar(20), 问题 text,
               答题秒数 smallint, 选A text, 选B text, 选C text, 选D text, 选E text, 图片 text, 答案 text, 解答 text,
               图片2 text, 虚拟金 smallint, 得分数 real)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  e public.考生表 := public.zv_exam_session_examinee(p_token);
  shown integer;
  done boolean;
BEGIN
  SELECT s.题数 INTO shown FROM public.zv_exam_session s WHERE s.令牌哈希 = public.zv_token_hash(p_token);
  e := public.zv_exam_settle(e.主键);
  done := public.zv_exam_released(e);
  RETURN QUERY
    SELECT t.主键, t.考类, t.顺序号, CASE WHEN done THEN coalesce(q.发表号, t.发表号) END, t.考试人, t.考试回答,
           CASE WHEN done THEN t.考试得分 END, t.考试时间, t.标记人, t.附加, CASE WHEN done THEN q.用户号 END, q.表情号,
           q.信誉度, q.位置, q.阶段, q.类别, coalesce(q.性质, t.性质), q.难度, CASE WHEN done THEN q.试卷号 END, q.问题,
           q.答题秒数, q.选A, q.选B, q.选C, q.选D, q.选E, q.图片,
           CASE WHEN done THEN coalesce(t.正确答案, q.答案)::text END, CASE WHEN done THEN q.解答 END,
           q.图片2, q.虚拟金, t.得分数
    FROM public.考题库 t LEFT JOIN public.zv_exam_question q ON q.副本号 = t.副本号
    WHERE t.考类 = e.考类 AND t.考试人 = e.考试人
    ORDER BY t.顺序号, t.主键 LIMIT least(greatest(coalesce(shown, 0), 0), 120);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_sheet(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_sheet(text) TO pvn;

-- What zv_exam_answer answers. A type of its own: a call's columns are then read from the type
-- instead of being built from the function's declaration on every call.
CREATE TYPE public.zv_exam_answer_result AS (结果 integer, 考试时间 timestamp(0));

-- Stores an answer to a row of the examinee's set, scored here, stamped with the server's
-- clock; the row's mark is cleared. The examinee's turn is taken shared in the statement that
-- finds the session, before the examinee's row is read, and the exam checked open on that read
-- (handed in? time used up by the server's clock?), so that a hand-in cannot slip between the
-- check and the store, nor an answer held in an open transaction outlive a hand-in. Under a
-- snapshot older than the turn (an isolation above read committed) the examinee's row is
-- locked as well: a hand-in after the snapshot then fails the lock. The answer's points stay on
-- the server until the hand-in: 结果 says only whether the answer was stored, with the server's
-- time.
-- 结果: 1 stored; 0 refused, the exam was handed in before; 2 refused, the time is used up
-- (the exam has now been handed in). Another examinee's row is refused (42501). A row another
-- transaction holds (an administrator's edit) is waited for at most lock_timeout, then the call
-- fails with 55P03 (no handler: a subtransaction on every answer would cost the room).
-- A call is a room's load, so it is kept to a few single-row statements, each on one table by
-- its key (a join of them costs the server more than separate reads), and few expressions:
-- the usual answer (one's own row, the exam open, its clock settled within the minute) stores
-- at once; anything else goes the long way, with the checks in the order above.
CREATE FUNCTION public.zv_exam_answer(p_token text, p_row integer, p_answer text)
RETURNS public.zv_exam_answer_result
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  token_hash bytea;
  result public.zv_exam_answer_result;
  examinee integer;
  turn boolean;
  read_committed boolean;
  category citext;
  examinee_id citext;
  done boolean;
  open_now boolean;
  clock_start timestamptz;
  used integer;
  allowed integer;
  own boolean;
  kind integer;
  answer_key text;
  full_points real;
  per_option real;
  given text;
  points real;
BEGIN
  -- Texts far longer than a token or an answer are refused before any work.
  IF octet_length(p_token) > 128 OR octet_length(p_answer) > 4000 THEN
    RAISE EXCEPTION '考试登录已失效或答案太长。' USING ERRCODE = '22001';
  END IF;
  token_hash := public.zv_token_hash(coalesce(p_token, ''));
  SELECT s.考生主键, pg_try_advisory_xact_lock_shared(public.zv_exam_turn_class(), s.考生主键),
         current_setting('transaction_isolation') = 'read committed'
  INTO examinee, turn, read_committed
  FROM public.zv_live_exam_session s WHERE s.令牌哈希 = token_hash;
  IF NOT coalesce(turn AND read_committed, false) THEN
    IF examinee IS NULL THEN
      RAISE EXCEPTION '考试登录已失效，请重新登录。' USING ERRCODE = '28000';
    END IF;
    IF NOT turn THEN
      RAISE EXCEPTION '考生的另一项操作尚未结束，请稍后再试。' USING ERRCODE = '55P03';
    END IF;
    PERFORM 1 FROM public.考生表 k WHERE k.主键 = examinee FOR UPDATE NOWAIT;
  END IF;
  -- Read after the turn was taken: a hand-in committed before it is seen. Open now: not handed
  -- in, minutes left and the clock settled within the minute (a null in any of them goes the
  -- long way).
  SELECT k.考类, k.考试人, coalesce(k.考毕否, false),
         k.考毕否 IS NOT TRUE AND k.已用分钟 < k.考试分钟 AND k.计时起点 > clock_timestamp() - interval '1 minute',
         k.计时起点, coalesce(k.已用分钟, 0), coalesce(k.考试分钟, 0)
  INTO category, examinee_id, done, open_now, clock_start, used, allowed
  FROM public.考生表 k WHERE k.主键 = examinee;
  SELECT t.考类 = category AND t.考试人 = examinee_id, public.zv_exam_type(t.性质), t.正确答案, t.得分数
  INTO own, kind, answer_key, full_points
  FROM public.考题库 t WHERE t.主键 = p_row;
  IF NOT coalesce(own AND open_now, false) THEN
    IF NOT coalesce(own, false) THEN
      RAISE EXCEPTION '你不能回答{其它考生}的测试题！' USING ERRCODE = '42501';
    END IF;
    IF done THEN
      result.结果 := 0;  -- handed in before
      RETURN result;
    END IF;
    -- The clock is brought up to date when a minute may have passed or the time may be up.
    IF clock_start IS NULL OR clock_start <= clock_timestamp() - interval '1 minute' OR used >= allowed THEN
      IF coalesce((public.zv_exam_settle(examinee)).考毕否, false) THEN
        result.结果 := 2;  -- the time is used up
        RETURN result;
      END IF;
    END IF;
  END IF;
  -- Worked out in variables: the scoring functions are then inlined as plain expressions. Fill-in
  -- and worked problems keep 20 characters of the answer.
  IF kind IN (14, 15) THEN
    given := left(public.zv_exam_text_form(p_answer), 20);
    answer_key := public.zv_exam_text_form(answer_key);
  ELSE
    given := public.zv_exam_choice_form(p_answer);
    answer_key := public.zv_exam_choice_form(answer_key);
  END IF;
  -- The category's points per right option count only for a multiple choice.
  IF kind BETWEEN 8 AND 13 THEN
    SELECT c.多选半分 INTO per_option FROM public.考类表 c WHERE c.考类 = category;
  END IF;
  points := public.zv_exam_form_points(kind, answer_key, given, full_points, per_option);
  UPDATE public.考题库 x SET 考试回答 = given, 标记人 = '', 考试时间 = clock_timestamp()::timestamp(0), 考试得分 = points
  WHERE x.主键 = p_row
  RETURNING 1, x.考试时间 INTO result;  -- 1: stored
  IF NOT FOUND THEN
    -- The row went with a set built anew since it was read.
    RAISE EXCEPTION '你不能回答{其它考生}的测试题！' USING ERRCODE = '42501';
  END IF;
  RETURN result;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_answer(text, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_answer(text, integer, text) TO pvn;

-- The minute tick: the minutes used by the server's clock, the minutes allowed, whether the
-- exam is handed in (by now, when the time is used up) and whether this tick handed it in. The
-- report of a hand-in this tick forced is read by a later call (zv_exam_report), once committed.
CREATE FUNCTION public.zv_exam_tick(p_token text)
RETURNS TABLE (已用分钟 integer, 考试分钟 integer, 考毕否 boolean, 强制交卷 boolean)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  e public.考生表 := public.zv_exam_session_examinee(p_token);
  was_done boolean := coalesce(e.考毕否, false);
BEGIN
  e := public.zv_exam_settle(e.主键);
  RETURN QUERY SELECT coalesce(e.已用分钟, 0), coalesce(e.考试分钟, 0), coalesce(e.考毕否, false),
                      coalesce(e.考毕否, false) AND NOT was_done;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_tick(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_tick(text) TO pvn;

-- Seals an open exam for later: the minutes settled, the unfinished minute counted as a whole
-- one, the clock stopped and the token ended. Answers the minutes used.
CREATE FUNCTION public.zv_exam_seal(p_token text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  e public.考生表 := public.zv_exam_session_examinee(p_token);
BEGIN
  e := public.zv_exam_settle(e.主键);
  IF NOT coalesce(e.考毕否, false) THEN
    UPDATE public.考生表 SET 已用分钟 = coalesce(已用分钟, 0) + 1, 计时起点 = NULL WHERE 主键 = e.主键
    RETURNING * INTO e;
  END IF;
  DELETE FROM public.zv_exam_session WHERE 令牌哈希 = public.zv_token_hash(p_token);
  RETURN coalesce(e.已用分钟, 0);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_seal(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_seal(text) TO pvn;

-- The hand-in: minutes settled, 考毕否 set, score and 百分分 written, in this one transaction.
-- Like a password check it answers its outcome only to a later call: the score and the report
-- only when a hand-in committed before this transaction (a repeated call), else Null; the
-- caller reads them once this call has committed (zv_exam_report).
CREATE FUNCTION public.zv_exam_hand_in(p_token text) RETURNS TABLE (百分分 real, 报告 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
#variable_conflict use_column
DECLARE
  e public.考生表 := public.zv_exam_session_examinee(p_token);
  report text;
BEGIN
  e := public.zv_exam_settle(e.主键);
  report := public.zv_exam_finish(e.主键);
  SELECT * INTO e FROM public.考生表 k WHERE k.主键 = e.主键;
  IF NOT public.zv_exam_released(e) THEN
    RETURN QUERY SELECT NULL::real, NULL::text;
    RETURN;
  END IF;
  RETURN QUERY SELECT e.百分分, report;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_hand_in(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_hand_in(text) TO pvn;

-- The score report of a handed-in exam (refused while it is open, and in the transaction that
-- handed it in until that has committed).
CREATE FUNCTION public.zv_exam_report(p_token text) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  e public.考生表 := public.zv_exam_session_examinee(p_token);
BEGIN
  e := public.zv_exam_settle(e.主键);
  IF NOT public.zv_exam_released(e) THEN
    RAISE EXCEPTION '交卷以后才能查看考试成绩。' USING ERRCODE = '42501';
  END IF;
  RETURN public.zv_exam_score_row(e.主键);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_report(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_report(text) TO pvn;

-- A picture of a row of the examinee's own set from its copy taken at the draw, by the row's 主键
-- (1: the question's 位图; 2: the explanation's 位图2, only once the hand-in is released). No row
-- for another examinee's row.
CREATE FUNCTION public.zv_exam_picture(p_token text, p_row integer, p_which integer)
RETURNS TABLE (图片 text, 位图 bytea)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  e public.考生表 := public.zv_exam_session_examinee(p_token);
BEGIN
  RETURN QUERY
    SELECT CASE WHEN p_which = 2 THEN q.图片2 ELSE q.图片 END, CASE WHEN p_which = 2 THEN q.位图2 ELSE q.位图 END
    FROM public.考题库 t JOIN public.zv_exam_question q ON q.副本号 = t.副本号
    WHERE t.主键 = p_row AND t.考类 = e.考类 AND t.考试人 = e.考试人
      AND (p_which = 1 OR (p_which = 2 AND public.zv_exam_released(e)))
    LIMIT 1;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_picture(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_picture(text, integer, integer) TO pvn;
