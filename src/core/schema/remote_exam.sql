-- Remote exams held by the server. Loaded after remote.sql, whose conventions it follows: pvn
-- only executes these functions; every function is SECURITY DEFINER with the pinned search
-- path and the server's zone (SET TimeZone FROM CURRENT), and runs as one transaction on the
-- server's clock.
--
-- An examinee signs in with the exam password (a bcrypt hash in 考生表.密码) and receives an
-- exam token; the server keeps only its SHA-256. With that token the examinee reads the
-- question set (without answer keys and explanations until the hand-in), answers (scored
-- here), ticks the minutes, seals and hands in. The minutes are counted from the server's
-- clock: 计时起点 is the start of the minutes not yet added to 已用分钟 while the exam is open,
-- so a client that is killed or never ticks loses nothing and cannot stop its clock.
-- Administrators (zv_is_admin, with a user token of zv_login_result) build, score and rank.
--
-- 条件串, a category's question filter, is never run as SQL text: zv_exam_filter_sql reads it
-- as a restricted filter over the classification columns and writes the SQL itself from the
-- tokens it accepted (columns from a fixed list, every value a quoted literal).

ALTER TABLE public.考生表 ADD COLUMN 计时起点 timestamptz;
CREATE INDEX 总题库_性质 ON public.总题库 (性质);

-- Exam sessions: only the SHA-256 of a token is kept; a newer sign-in of the examinee ends
-- the older ones.
CREATE TABLE public.zv_exam_session (
  令牌哈希 bytea PRIMARY KEY,
  序号 bigserial NOT NULL,
  考生主键 integer NOT NULL REFERENCES public.考生表 (主键) ON DELETE CASCADE,
  过期 timestamptz NOT NULL
);
CREATE INDEX zv_exam_session_考生 ON public.zv_exam_session (考生主键, 序号 DESC);

-- The exam sessions in force: not expired and not replaced by a newer sign-in of the same
-- examinee. A view, as zv_live_session is for users.
CREATE VIEW public.zv_live_exam_session AS
  SELECT s.* FROM public.zv_exam_session s
  WHERE s.过期 > clock_timestamp()
    AND NOT EXISTS (SELECT 1 FROM public.zv_exam_session o WHERE o.考生主键 = s.考生主键 AND o.序号 > s.序号);

-- ---------------------------------------------------------------------------------------------
-- Helpers. Not callable by pvn.

-- The exam password's hash. Six-digit passwords are guarded by the sign-in lockout, not by the
-- hash's cost, so a cheaper cost keeps a room of examinees signing in at once quick.
CREATE FUNCTION public.zv_exam_hash(p_password text) RETURNS text
LANGUAGE sql VOLATILE AS $$
  SELECT public.crypt(p_password, public.gen_salt('bf', 8))
$$;

-- The question type: the whole number nearest to the value of 性质; -1 when it is no number.
CREATE FUNCTION public.zv_exam_type(p text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN btrim(coalesce(p, '')) ~ '^[+-]?[0-9]{1,6}(\.[0-9]*)?$' THEN round(btrim(p)::numeric)::integer ELSE -1 END
$$;

-- The type group: 0 knowledge, 1 true/false, 2 single, 3 multiple, 4 fill-in, 5 worked; null otherwise.
CREATE FUNCTION public.zv_exam_group(p_type integer) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_type IN (0, 1) THEN p_type WHEN p_type BETWEEN 2 AND 7 THEN 2 WHEN p_type BETWEEN 8 AND 13 THEN 3
              WHEN p_type = 14 THEN 4 WHEN p_type = 15 THEN 5 END
$$;

-- The normal form of an answer, as the program compares them: for choice types the letters A
-- to E (lower-case and full-width ones count) each once in order; for fill-in and worked
-- problems the text without blanks, commas, tabs, apostrophes and line breaks, full-width
-- digits and signs made half-width (empty when it starts with a control character).
CREATE FUNCTION public.zv_exam_answer_form(p_type integer, p text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN p_type IN (14, 15) THEN
      CASE WHEN coalesce(p, '') = '' OR ascii(p) < 32 THEN ''
           ELSE translate(translate(p, E'\u3000 \uff0c,\t\'\r\n', ''), '―＋·．０１２３４５６７８９', '-+..0123456789') END
    ELSE
      CASE WHEN strpos(upper(translate(coalesce(p, ''), 'ＡＢＣＤＥａｂｃｄｅ', 'ABCDEABCDE')), 'A') > 0 THEN 'A' ELSE '' END ||
      CASE WHEN strpos(upper(translate(coalesce(p, ''), 'ＡＢＣＤＥａｂｃｄｅ', 'ABCDEABCDE')), 'B') > 0 THEN 'B' ELSE '' END ||
      CASE WHEN strpos(upper(translate(coalesce(p, ''), 'ＡＢＣＤＥａｂｃｄｅ', 'ABCDEABCDE')), 'C') > 0 THEN 'C' ELSE '' END ||
      CASE WHEN strpos(upper(translate(coalesce(p, ''), 'ＡＢＣＤＥａｂｃｄｅ', 'ABCDEABCDE')), 'D') > 0 THEN 'D' ELSE '' END ||
      CASE WHEN strpos(upper(translate(coalesce(p, ''), 'ＡＢＣＤＥａｂｃｄｅ', 'ABCDEABCDE')), 'E') > 0 THEN 'E' ELSE '' END
  END
$$;

-- The points of an answer: the program's scoring rule (the same table of cases tests both).
-- An empty key never scores; the key's answer scores the full score as stored; a multiple
-- choice that picks only right options (1 to 5 of them) earns the per-option score for each,
-- up to the full score (0 or less counts as 2), at the nearest thousandth; anything else
-- scores 0. zv_exam_form_points takes key and answer already in normal form.
CREATE FUNCTION public.zv_exam_form_points(p_type integer, k text, g text, p_full real, p_per_option real)
RETURNS real LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN k = '' THEN 0::real
    WHEN g = k THEN coalesce(p_full, 0)
    WHEN p_type NOT BETWEEN 8 AND 13 OR NOT coalesce(p_per_option, 0) > 0 OR length(g) NOT BETWEEN 1 AND 5
         OR translate(g, k, '') <> '' THEN 0::real
    ELSE round(least(length(g)::real * p_per_option,
                     CASE WHEN coalesce(p_full, 0) > 0 THEN p_full ELSE 2::real END)::numeric, 3)::real
  END
$$;

CREATE FUNCTION public.zv_exam_points(p_type integer, p_key text, p_given text, p_full real, p_per_option real)
RETURNS real LANGUAGE sql IMMUTABLE AS $$
  SELECT public.zv_exam_form_points(p_type, public.zv_exam_answer_form(p_type, p_key),
                                    public.zv_exam_answer_form(p_type, p_given), p_full, p_per_option)
$$;

-- Whether an answer is the key (both in normal form, the key not empty).
CREATE FUNCTION public.zv_exam_is_right(p_type integer, p_key text, p_given text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT public.zv_exam_answer_form(p_type, p_key) <> ''
     AND public.zv_exam_answer_form(p_type, p_key) = public.zv_exam_answer_form(p_type, p_given)
$$;

-- Reads a question filter and answers the SQL condition written from it over the alias q of
-- 总题库. Accepted: comparisons of a column (位置, 阶段, 类别, 性质, 难度, 试卷号, 用户号, 发表号,
-- 信誉度; bare or in brackets) with a quoted text or a number (=, <>, !=, <, >, <=, >=),
-- [NOT] LIKE a quoted text, [NOT] IN (values), IS [NOT] NULL, joined by AND, OR, NOT and
-- parentheses. Anything else raises 22023 (the filter cannot be read).
CREATE FUNCTION public.zv_exam_filter_sql(p_filter text) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  s text := coalesce(p_filter, '');
  n integer := length(s);
  i integer := 1;
  j integer;
  c text;
  tok text;
  kind text;
  m text[];
  out text := '';
  depth integer := 0;
  state text := 'operand';
  columns constant text[] := ARRAY['位置', '阶段', '类别', '性质', '难度', '试卷号', '用户号', '发表号', '信誉度'];
BEGIN
  IF btrim(s) = '' OR n > 2000 THEN
    RAISE EXCEPTION '条件串为空或太长。' USING ERRCODE = '22023';
  END IF;
  LOOP
    WHILE i <= n AND substr(s, i, 1) IN (' ', E'\t', E'\r', E'\n', '　') LOOP
      i := i + 1;
    END LOOP;
    EXIT WHEN i > n;
    c := substr(s, i, 1);
    IF c = '''' THEN
      tok := '';
      j := i + 1;
      LOOP
        IF j > n THEN
          RAISE EXCEPTION '条件串中的引号没有结束。' USING ERRCODE = '22023';
        END IF;
        IF substr(s, j, 1) = '''' THEN
          IF substr(s, j + 1, 1) = '''' THEN
            tok := tok || '''';
            j := j + 2;
          ELSE
            EXIT;
          END IF;
        ELSE
          tok := tok || substr(s, j, 1);
          j := j + 1;
        END IF;
      END LOOP;
      i := j + 1;
      kind := 'value';
    ELSIF c = '[' THEN
      j := strpos(substr(s, i + 1), ']');
      IF j = 0 THEN
        RAISE EXCEPTION '条件串中的方括号没有结束。' USING ERRCODE = '22023';
      END IF;
      tok := substr(s, i + 1, j - 1);
      i := i + j + 1;
      kind := 'word';
    ELSIF c IN ('(', ')', ',') THEN
      tok := c;
      kind := c;
      i := i + 1;
    ELSIF c IN ('=', '<', '>', '!') THEN
      m := regexp_match(substr(s, i, 2), '^(<>|!=|<=|>=|=|<|>)');
      IF m IS NULL THEN
        RAISE EXCEPTION '条件串中有不能识别的符号：%', c USING ERRCODE = '22023';
      END IF;
      tok := CASE WHEN m[1] = '!=' THEN '<>' ELSE m[1] END;
      i := i + length(m[1]);
      kind := 'cmp';
    ELSIF c ~ '^[-+0-9.]$' THEN
      m := regexp_match(substr(s, i, 40), '^([-+]?[0-9]+(\.[0-9]+)?)');
      IF m IS NULL THEN
        RAISE EXCEPTION '条件串中有不能识别的数：%', substr(s, i, 10) USING ERRCODE = '22023';
      END IF;
      tok := m[1];
      i := i + length(m[1]);
      kind := 'value';
    ELSE
      m := regexp_match(substr(s, i, 40), '^([A-Za-z_一-龥][A-Za-z0-9_一-龥]*)');
      IF m IS NULL THEN
        RAISE EXCEPTION '条件串中有不能识别的字符：%', c USING ERRCODE = '22023';
      END IF;
      tok := m[1];
      i := i + length(m[1]);
      kind := CASE WHEN upper(tok) IN ('AND', 'OR', 'NOT', 'LIKE', 'IN', 'IS', 'NULL') THEN upper(tok) ELSE 'word' END;
    END IF;

    IF state = 'operand' THEN
      IF kind = 'NOT' THEN
        out := out || 'NOT ';
      ELSIF kind = '(' THEN
        depth := depth + 1;
        out := out || '(';
      ELSIF kind = 'word' AND tok = ANY (columns) THEN
        out := out || 'q.' || quote_ident(tok);
        state := 'op';
      ELSE
        RAISE EXCEPTION '条件串中的“%”不是可用的列。', tok USING ERRCODE = '22023';
      END IF;
    ELSIF state = 'op' THEN
      IF kind = 'cmp' THEN
        out := out || ' ' || tok || ' ';
        state := 'value';
      ELSIF kind = 'LIKE' THEN
        out := out || ' LIKE ';
        state := 'pattern';
      ELSIF kind = 'NOT' THEN
        state := 'notop';
      ELSIF kind = 'IN' THEN
        out := out || ' IN ';
        state := 'listopen';
      ELSIF kind = 'IS' THEN
        state := 'is';
      ELSE
        RAISE EXCEPTION '条件串中列的后面应是比较符号：%', tok USING ERRCODE = '22023';
      END IF;
    ELSIF state = 'notop' THEN
      IF kind = 'LIKE' THEN
        out := out || ' NOT LIKE ';
        state := 'pattern';
      ELSIF kind = 'IN' THEN
        out := out || ' NOT IN ';
        state := 'listopen';
      ELSE
        RAISE EXCEPTION '条件串中 NOT 的后面应是 LIKE 或 IN。' USING ERRCODE = '22023';
      END IF;
    ELSIF state = 'is' THEN
      IF kind = 'NOT' THEN
        out := out || ' IS NOT NULL';
        state := 'isnull';
      ELSIF kind = 'NULL' THEN
        out := out || ' IS NULL';
        state := 'after';
      ELSE
        RAISE EXCEPTION '条件串中 IS 的后面应是 NULL。' USING ERRCODE = '22023';
      END IF;
    ELSIF state = 'isnull' THEN
      IF kind <> 'NULL' THEN
        RAISE EXCEPTION '条件串中 IS NOT 的后面应是 NULL。' USING ERRCODE = '22023';
      END IF;
      state := 'after';
    ELSIF state IN ('value', 'pattern', 'listvalue') THEN
      IF kind <> 'value' OR (state = 'pattern' AND c <> '''') THEN
        RAISE EXCEPTION '条件串中比较的值应是带引号的文字或数：%', tok USING ERRCODE = '22023';
      END IF;
      out := out || quote_literal(tok);
      state := CASE WHEN state = 'listvalue' THEN 'listnext' ELSE 'after' END;
    ELSIF state = 'listopen' THEN
      IF kind <> '(' THEN
        RAISE EXCEPTION '条件串中 IN 的后面应是括号。' USING ERRCODE = '22023';
      END IF;
      out := out || '(';
      state := 'listvalue';
    ELSIF state = 'listnext' THEN
      IF kind = ',' THEN
        out := out || ', ';
        state := 'listvalue';
      ELSIF kind = ')' THEN
        out := out || ')';
        state := 'after';
      ELSE
        RAISE EXCEPTION '条件串中的值表应以括号结束。' USING ERRCODE = '22023';
      END IF;
    ELSE  -- after a complete comparison
      IF kind IN ('AND', 'OR') THEN
        out := out || ' ' || kind || ' ';
        state := 'operand';
      ELSIF kind = ')' AND depth > 0 THEN
        depth := depth - 1;
        out := out || ')';
      ELSE
        RAISE EXCEPTION '条件串中的“%”放错了位置。', tok USING ERRCODE = '22023';
      END IF;
    END IF;
  END LOOP;
  IF state <> 'after' OR depth <> 0 THEN
    RAISE EXCEPTION '条件串不完整。' USING ERRCODE = '22023';
  END IF;
  RETURN '(' || out || ')';
END
$$;

-- A category's 条件串 must be readable when the row is saved, whoever saves it.
CREATE FUNCTION public.zv_exam_category_check() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF NEW.条件串 IS NOT NULL AND btrim(NEW.条件串) <> '' THEN
    PERFORM public.zv_exam_filter_sql(NEW.条件串);
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER 考类表_条件串 BEFORE INSERT OR UPDATE OF 条件串 ON public.考类表
  FOR EACH ROW EXECUTE FUNCTION public.zv_exam_category_check();

-- The examinee of an exam token. Raises 28000 when the token is unknown, expired or replaced.
CREATE FUNCTION public.zv_exam_session_examinee(p_token text) RETURNS public.考生表
LANGUAGE plpgsql STABLE AS $$
DECLARE
  e public.考生表;
BEGIN
  SELECT k.* INTO e
  FROM public.zv_live_exam_session s JOIN public.考生表 k ON k.主键 = s.考生主键
  WHERE s.令牌哈希 = public.digest(coalesce(p_token, ''), 'sha256');
  IF NOT FOUND THEN
    RAISE EXCEPTION '考试登录已失效，请重新登录。' USING ERRCODE = '28000';
  END IF;
  RETURN e;
END
$$;

-- The lockout key of an examinee's sign-in, kept beside the users' login attempts.
CREATE FUNCTION public.zv_exam_login_key(p_category text, p_examinee text) RETURNS citext
LANGUAGE sql IMMUTABLE AS $$
  SELECT ('考试:' || lower(btrim(coalesce(p_category, ''))) || ':' || lower(btrim(coalesce(p_examinee, ''))))::citext
$$;

-- The score report of an examinee, written into 考生表 (counts, 百分分, 总题分); answers the
-- report text. The correct counts compare answer and key in normal form, as the points do.
CREATE FUNCTION public.zv_exam_score_row(p_key integer) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  e public.考生表;
  k integer[] := ARRAY[0, 0, 0, 0, 0, 0];
  r integer[] := ARRAY[0, 0, 0, 0, 0, 0];
  total integer := 0;
  right_total integer := 0;
  possible numeric := 0;
  earned numeric := 0;
  pct numeric := 0;
  q record;
  g integer;
  ok boolean;
  sep2 constant text := '　　';
  sep3 constant text := '　　　';
BEGIN
  SELECT * INTO e FROM public.考生表 WHERE 主键 = p_key;
  FOR q IN SELECT public.zv_exam_type(t.性质) AS 类型, t.正确答案, t.考试回答, t.得分数, t.考试得分
           FROM public.考题库 t WHERE t.考类 = e.考类 AND t.考试人 = e.考试人 LOOP
    total := total + 1;
    possible := possible + coalesce(q.得分数, 0)::numeric;
    earned := earned + coalesce(q.考试得分, 0)::numeric;
    g := public.zv_exam_group(q.类型);
    ok := public.zv_exam_is_right(q.类型, q.正确答案, q.考试回答);
    IF g IS NOT NULL THEN
      k[g + 1] := k[g + 1] + 1;
      IF ok THEN
        r[g + 1] := r[g + 1] + 1;
      END IF;
    END IF;
    IF ok THEN
      right_total := right_total + 1;
    END IF;
  END LOOP;
  possible := round(possible, 2);
  earned := round(earned, 2);
  IF possible > 0 THEN
    pct := round(earned / possible * 100, 2);
  END IF;
  UPDATE public.考生表 SET 总题数 = total, 总对数 = right_total, 知识题数 = k[1], 知识对数 = r[1], 判断题数 = k[2],
    判断对数 = r[2], 单选题数 = k[3], 单选对数 = r[3], 多选题数 = k[4], 多选对数 = r[4], 填空题数 = k[5], 填空对数 = r[5],
    解答题数 = k[6], 解答对数 = r[6], 百分分 = pct, 总题分 = possible
  WHERE 主键 = p_key;
  RETURN '[考生]：' || e.考试人 || '　　　　　[考类]：' || e.考类 || E'\r\n\r\n'
      || '总题数：' || total || sep2 || '总对数：' || right_total || sep2 || '总题分：' || to_char(possible, 'FM999999990.00')
      || sep2 || '考生综合得分：' || to_char(earned, 'FM999999990.00') || E'\r\n\r\n'
      || '知识题：' || r[1] || '/' || k[1] || sep3 || '判断题：' || r[2] || '/' || k[2] || sep3 || '单选题：' || r[3] || '/' || k[3]
      || E'\r\n\r\n'
      || '多选题：' || r[4] || '/' || k[4] || sep3 || '填空题：' || r[5] || '/' || k[5] || sep3 || '解答题：' || r[6] || '/' || k[6]
      || E'\r\n\r\n'
      || '折算为百分制后，[实际得分] = ' || to_char(pct, 'FM999999990.00') || ' 分。';
END
$$;

-- Hands in an examinee's exam: the minutes settled, 考毕否 set, the clock stopped and the
-- report written, all in the caller's transaction. Repeating it changes nothing further.
CREATE FUNCTION public.zv_exam_finish(p_key integer) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  UPDATE public.考生表 SET 考毕否 = true, 计时起点 = NULL WHERE 主键 = p_key AND NOT coalesce(考毕否, false);
  RETURN public.zv_exam_score_row(p_key);
END
$$;

-- Brings an examinee's minutes up to the server's clock: whole minutes since 计时起点 move into
-- 已用分钟; when the minutes allowed are used up the exam is handed in. Answers the row.
-- The examinee's row is locked first (never waited for: a row another call holds is refused
-- with 55P03), so that an answer, a tick, a seal and the hand-in of one examinee take turns,
-- each on the row as the one before it left it.
CREATE FUNCTION public.zv_exam_settle(p_key integer) RETURNS public.考生表
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  e public.考生表;
  whole integer;
BEGIN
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

-- What the client may see of an examinee and its category (no password, no filter).
CREATE FUNCTION public.zv_exam_examinee_json(e public.考生表) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object(
    'examinee', to_jsonb(e) - '密码' - '计时起点' - '主键',
    'category', (SELECT to_jsonb(c) - '条件串' FROM public.考类表 c WHERE c.考类 = e.考类),
    'server_time', to_char(clock_timestamp()::timestamp(0), 'YYYY-MM-DD"T"HH24:MI:SS'))
$$;

-- Refuses a caller that is not an administrator the server holds; answers the caller.
CREATE FUNCTION public.zv_exam_admin(p_token text) RETURNS public.用户表
LANGUAGE plpgsql STABLE AS $$
DECLARE
  u public.用户表 := public.zv_session_user(p_token);
BEGIN
  IF NOT public.zv_is_admin(u) THEN
    RAISE EXCEPTION '用户身份不允许执行此远程操作。' USING ERRCODE = '42501';
  END IF;
  RETURN u;
END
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

-- The examinee ids of a category open for sign-in, in order.
CREATE FUNCTION public.zv_exam_examinees(p_category text) RETURNS TABLE (考试人 citext)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
  SELECT k.考试人 FROM public.考生表 k
  WHERE k.考类 = p_category::citext AND k.有效日::date > clock_timestamp()::date ORDER BY k.考试人
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinees(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinees(text) TO pvn;

-- Checks an examinee's password like the users' login: the check is counted for the lockout and
-- answers only a ticket, whose outcome zv_exam_identity or zv_exam_signin gives once the check
-- is committed. 结果: 0 checked (票据 is the ticket); 3 locked for 等待秒数 more seconds after
-- failed attempts; 5 no password has been given out yet; 7 another check of the examinee is
-- running (answered at once).
CREATE FUNCTION public.zv_exam_check(p_category text, p_examinee text, p_password text)
RETURNS TABLE (结果 integer, 等待秒数 integer, 票据 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  lock_key citext := public.zv_exam_login_key(p_category, p_examinee);
  e public.考生表;
  wait integer := public.zv_attempt_open(lock_key);
  ok boolean := false;
BEGIN
  IF wait <> 0 THEN
    RETURN QUERY SELECT CASE WHEN wait < 0 THEN 7 ELSE 3 END, greatest(wait, 0), NULL::text;
    RETURN;
  END IF;
  SELECT * INTO e FROM public.考生表 k WHERE k.考类 = btrim(coalesce(p_category, ''))::citext
                                          AND k.考试人 = btrim(coalesce(p_examinee, ''))::citext;
  IF e.主键 IS NOT NULL AND coalesce(e.密码, '') = '' THEN
    RETURN QUERY SELECT 5, 0, NULL::text;
    RETURN;
  END IF;
  IF p_password IS NOT NULL AND p_password <> '' AND octet_length(p_password) <= 72 THEN
    IF e.主键 IS NOT NULL THEN
      ok := public.crypt(p_password, e.密码) = e.密码;
    ELSE
      PERFORM public.crypt(p_password, '$2a$08$CwTycUXWue0Thq9StjUM0uJ8DPLKXt1FYlwYpQW9Tq8Rv2pS2T9Ga');
    END IF;
  END IF;
  RETURN QUERY SELECT 0, 0, public.zv_attempt_record('exam', lock_key, ok, CASE WHEN ok THEN e.主键::text END);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_check(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_check(text, text, text) TO pvn;

-- The outcome of a zv_exam_check ticket, once. 结果: 1 right (考生主键 set); 0 wrong or no such
-- examinee; 8 the ticket is unknown, used, too old or its check is not committed yet.
CREATE FUNCTION public.zv_exam_claim(p_ticket text, OUT 结果 integer, OUT 考生主键 integer)
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  a public.zv_login_attempt := public.zv_attempt_claim('exam', p_ticket);
  e public.考生表;
BEGIN
  考生主键 := NULL;
  IF a.序号 IS NULL THEN
    结果 := 8;
    RETURN;
  END IF;
  IF a.成功 THEN
    SELECT * INTO e FROM public.考生表 k WHERE k.主键 = a.附带::integer;
  END IF;
  IF e.主键 IS NULL THEN
    结果 := 0;
    RETURN;
  END IF;
  结果 := 1;
  考生主键 := e.主键;
END
$$;

-- The identity step: for a ticket of the right password, the stored name, department and
-- telephone and the stage of the exam. 结果 as zv_exam_claim; the identity only with 1.
CREATE FUNCTION public.zv_exam_identity(p_ticket text)
RETURNS TABLE (结果 integer, 等待秒数 integer, 姓名 text, 部门 text, 电话 text, 考毕否 boolean, 登录次数 integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  chk record;
BEGIN
  SELECT * INTO chk FROM public.zv_exam_claim(p_ticket);
  IF chk.结果 <> 1 THEN
    RETURN QUERY SELECT chk.结果, 0, NULL::text, NULL::text, NULL::text, NULL::boolean, NULL::integer;
    RETURN;
  END IF;
  RETURN QUERY SELECT 1, 0, k.姓名, k.部门, k.电话, coalesce(k.考毕否, false), coalesce(k.登录次数, 0)
               FROM public.考生表 k WHERE k.主键 = chk.考生主键;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_identity(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_identity(text) TO pvn;

-- The sign-in, for a ticket of the right password. It takes the typed identity for each of name (under 2
-- characters stored), department (under 2) and telephone (under 6) that is not complete yet,
-- trimmed and cut to 20 characters, counts the sign-in, stamps 考试日 on the first, starts the
-- exam clock of an open exam and answers an exam token. The checks go in this order, the first
-- that fails answering (nothing is written then): the password (结果 as zv_exam_claim), the
-- identity (6 when it would stay incomplete), the category (9 when its row is gone), the
-- validity (4 when the category or the examinee has expired).
CREATE FUNCTION public.zv_exam_signin(p_ticket text, p_姓名 text, p_部门 text, p_电话 text)
RETURNS TABLE (结果 integer, 等待秒数 integer, 令牌 text)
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
BEGIN
  SELECT * INTO chk FROM public.zv_exam_claim(p_ticket);
  IF chk.结果 <> 1 THEN
    RETURN QUERY SELECT chk.结果, 0, NULL::text;
    RETURN;
  END IF;
  SELECT * INTO e FROM public.考生表 WHERE 主键 = chk.考生主键;
  name := CASE WHEN length(coalesce(e.姓名, '')) < 2 THEN left(btrim(coalesce(p_姓名, '')), 20) ELSE e.姓名 END;
  dept := CASE WHEN length(coalesce(e.部门, '')) < 2 THEN left(btrim(coalesce(p_部门, '')), 20) ELSE e.部门 END;
  phone := CASE WHEN length(coalesce(e.电话, '')) < 6 THEN left(btrim(coalesce(p_电话, '')), 20) ELSE e.电话 END;
  IF length(name) < 2 OR length(dept) < 2 OR length(phone) < 6 THEN
    RETURN QUERY SELECT 6, 0, NULL::text;
    RETURN;
  END IF;
  SELECT * INTO c FROM public.考类表 x WHERE x.考类 = e.考类;
  IF NOT FOUND THEN
    RETURN QUERY SELECT 9, 0, NULL::text;
    RETURN;
  END IF;
  IF NOT coalesce(e.有效日::date > clock_timestamp()::date, false) OR NOT coalesce(c.有效日::date > clock_timestamp()::date, false) THEN
    RETURN QUERY SELECT 4, 0, NULL::text;
    RETURN;
  END IF;
  PERFORM 1 FROM public.考生表 k WHERE k.主键 = e.主键 FOR UPDATE NOWAIT;
  UPDATE public.考生表 SET 姓名 = name, 部门 = dept, 电话 = phone, 登录次数 = coalesce(登录次数, 0) + 1,
    考试日 = CASE WHEN coalesce(登录次数, 0) < 1 THEN clock_timestamp()::timestamp(0) ELSE 考试日 END,
    计时起点 = CASE WHEN coalesce(考毕否, false) THEN NULL ELSE coalesce(计时起点, clock_timestamp()) END
  WHERE 主键 = e.主键;
  PERFORM public.zv_exam_settle(e.主键);
  token := encode(public.gen_random_bytes(32), 'hex');
  INSERT INTO public.zv_exam_session (令牌哈希, 考生主键, 过期)
  VALUES (public.digest(token, 'sha256'), e.主键, clock_timestamp() + make_interval(mins => public.zv_setting_value('session_minutes', 720)));
  DELETE FROM public.zv_exam_session s WHERE s.ctid IN (
    SELECT o.ctid FROM public.zv_exam_session o
    WHERE (o.考生主键 = e.主键 AND o.令牌哈希 <> public.digest(token, 'sha256')) OR o.过期 < clock_timestamp() - interval '1 day'
    LIMIT 100 FOR UPDATE SKIP LOCKED);
  RETURN QUERY SELECT 1, 0, token;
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

-- The examinee's question set joined with the questions: the first 总题数 rows (at most 120) in
-- 顺序号 order, so that a lower 总题数 in the examinee's row shortens the exam. While the exam is
-- open nothing tells right from wrong or names where a question comes from: no points earned
-- (考试得分), no answer key or explanation, no question number (发表号), paper (试卷号) or owner;
-- all of them once it is handed in. Pictures go by the row's 主键 (zv_exam_picture).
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
  done boolean;
BEGIN
  e := public.zv_exam_settle(e.主键);
  done := coalesce(e.考毕否, false);
  RETURN QUERY
    SELECT t.主键, t.考类, t.顺序号, CASE WHEN done THEN coalesce(q.发表号, t.发表号) END, t.考试人, t.考试回答,
           CASE WHEN done THEN t.考试得分 END, t.考试时间, t.标记人, t.附加, CASE WHEN done THEN q.用户号 END, q.表情号,
           q.信誉度, q.位置, q.阶段, q.类别, coalesce(q.性质, t.性质), q.难度, CASE WHEN done THEN q.试卷号 END, q.问题,
           q.答题秒数, q.选A, q.选B, q.选C, q.选D, q.选E, q.图片,
           CASE WHEN done THEN coalesce(t.正确答案, q.答案)::text END, CASE WHEN done THEN q.解答 END,
           q.图片2, q.虚拟金, t.得分数
    FROM public.考题库 t LEFT JOIN public.总题库 q ON q.发表号 = t.发表号
    WHERE t.考类 = e.考类 AND t.考试人 = e.考试人
    ORDER BY t.顺序号, t.主键 LIMIT least(greatest(coalesce(e.总题数, 0), 0), 120);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_sheet(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_sheet(text) TO pvn;

-- Stores an answer to a row of the examinee's set, scored here, stamped with the server's
-- clock; the row's mark is cleared. The examinee's row is locked first and the exam checked
-- open at the moment of storing (handed in? time used up by the server's clock?), so that a
-- hand-in cannot slip between the check and the store, nor an answer held in an open
-- transaction outlive a hand-in. The answer's points stay on the server until the hand-in:
-- 结果 says only whether the answer was stored, with the server's time.
-- 结果: 1 stored; 0 refused, the exam was handed in before; 2 refused, the time is used up
-- (the exam has now been handed in). Another examinee's row is refused (42501).
CREATE FUNCTION public.zv_exam_answer(p_token text, p_row integer, p_answer text)
RETURNS TABLE (结果 integer, 考试时间 timestamp(0))
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  answer_stored constant integer := 1;
  answer_handed_in constant integer := 0;
  answer_time_used_up constant integer := 2;
  a record;
  given text;
  answer_key text;
  points real;
  stamp timestamp(0);
BEGIN
  -- The session, its examinee (locked), the row and the category's per-option points in one read.
  SELECT k.主键 AS examinee_key, coalesce(k.考毕否, false) AS done, k.计时起点 AS clock_start,
         coalesce(k.已用分钟, 0) AS used, coalesce(k.考试分钟, 0) AS allowed, t.主键 AS row_key,
         coalesce(t.考类 = k.考类 AND t.考试人 = k.考试人, false) AS own, public.zv_exam_type(t.性质) AS kind,
         t.正确答案 AS answer_key, t.得分数 AS full_points,
         (SELECT c.多选半分 FROM public.考类表 c WHERE c.考类 = k.考类) AS per_option
  INTO a
  FROM public.zv_live_exam_session s JOIN public.考生表 k ON k.主键 = s.考生主键
  LEFT JOIN public.考题库 t ON t.主键 = p_row
  WHERE s.令牌哈希 = public.digest(coalesce(p_token, ''), 'sha256')
  FOR UPDATE OF k NOWAIT;
  IF NOT FOUND THEN
    RAISE EXCEPTION '考试登录已失效，请重新登录。' USING ERRCODE = '28000';
  END IF;
  IF NOT a.own THEN
    RAISE EXCEPTION '你不能回答{其它考生}的测试题！' USING ERRCODE = '42501';
  END IF;
  IF a.done THEN
    RETURN QUERY SELECT answer_handed_in, NULL::timestamp(0);
    RETURN;
  END IF;
  -- The clock is brought up to date when a minute may have passed or the time may be up.
  IF a.clock_start IS NULL OR a.clock_start <= clock_timestamp() - interval '1 minute' OR a.used >= a.allowed THEN
    IF coalesce((public.zv_exam_settle(a.examinee_key)).考毕否, false) THEN
      RETURN QUERY SELECT answer_time_used_up, NULL::timestamp(0);
      RETURN;
    END IF;
  END IF;
  given := public.zv_exam_answer_form(a.kind, p_answer);
  IF a.kind IN (14, 15) THEN
    given := left(given, 20);
  END IF;
  -- Worked out in variables: the scoring functions are then inlined as plain expressions.
  answer_key := public.zv_exam_answer_form(a.kind, a.answer_key);
  points := public.zv_exam_form_points(a.kind, answer_key, given, a.full_points, a.per_option);
  stamp := clock_timestamp()::timestamp(0);
  UPDATE public.考题库 x SET 考试回答 = given, 标记人 = '', 考试时间 = stamp, 考试得分 = points
  WHERE x.主键 = a.row_key;
  RETURN QUERY SELECT answer_stored, stamp;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_answer(text, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_answer(text, integer, text) TO pvn;

-- The minute tick: the minutes used by the server's clock, the minutes allowed, whether the
-- exam is handed in (by now, when the time is used up) and then its report.
CREATE FUNCTION public.zv_exam_tick(p_token text)
RETURNS TABLE (已用分钟 integer, 考试分钟 integer, 考毕否 boolean, 报告 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  e public.考生表 := public.zv_exam_session_examinee(p_token);
  was_done boolean := coalesce(e.考毕否, false);
BEGIN
  e := public.zv_exam_settle(e.主键);
  RETURN QUERY SELECT coalesce(e.已用分钟, 0), coalesce(e.考试分钟, 0), coalesce(e.考毕否, false),
                      CASE WHEN coalesce(e.考毕否, false) AND NOT was_done THEN public.zv_exam_score_row(e.主键) END;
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
  DELETE FROM public.zv_exam_session WHERE 令牌哈希 = public.digest(p_token, 'sha256');
  RETURN coalesce(e.已用分钟, 0);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_seal(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_seal(text) TO pvn;

-- The hand-in: minutes settled, 考毕否 set, score and 百分分 written, in this one transaction.
-- Repeating it answers the same report.
CREATE FUNCTION public.zv_exam_hand_in(p_token text) RETURNS TABLE (百分分 real, 报告 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  e public.考生表 := public.zv_exam_session_examinee(p_token);
  report text;
BEGIN
  e := public.zv_exam_settle(e.主键);
  report := public.zv_exam_finish(e.主键);
  RETURN QUERY SELECT k.百分分, report FROM public.考生表 k WHERE k.主键 = e.主键;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_hand_in(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_hand_in(text) TO pvn;

-- The score report of a handed-in exam (refused while it is open).
CREATE FUNCTION public.zv_exam_report(p_token text) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  e public.考生表 := public.zv_exam_session_examinee(p_token);
BEGIN
  e := public.zv_exam_settle(e.主键);
  IF NOT coalesce(e.考毕否, false) THEN
    RAISE EXCEPTION '交卷以后才能查看考试成绩。' USING ERRCODE = '42501';
  END IF;
  RETURN public.zv_exam_score_row(e.主键);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_report(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_report(text) TO pvn;

-- A picture of a row of the examinee's own set, by the row's 主键 (1: the question's 位图; 2: the
-- explanation's 位图2, after the hand-in only). No row for another examinee's row.
CREATE FUNCTION public.zv_exam_picture(p_token text, p_row integer, p_which integer)
RETURNS TABLE (图片 text, 位图 bytea)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  e public.考生表 := public.zv_exam_session_examinee(p_token);
BEGIN
  RETURN QUERY
    SELECT CASE WHEN p_which = 2 THEN q.图片2 ELSE q.图片 END, CASE WHEN p_which = 2 THEN q.位图2 ELSE q.位图 END
    FROM public.考题库 t JOIN public.总题库 q ON q.发表号 = t.发表号
    WHERE t.主键 = p_row AND t.考类 = e.考类 AND t.考试人 = e.考试人
      AND (p_which = 1 OR (p_which = 2 AND coalesce(e.考毕否, false)))
    LIMIT 1;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_picture(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_picture(text, integer, integer) TO pvn;

-- ---------------------------------------------------------------------------------------------
-- Administration: a user token of an administrator the server holds.

-- A category row, its filter included; null when there is none.
CREATE FUNCTION public.zv_exam_category_read(p_token text, p_category text) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  RETURN (SELECT to_jsonb(c) FROM public.考类表 c WHERE c.考类 = p_category::citext);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_read(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_read(text, text) TO pvn;

-- An examinee row without its password; null when there is none.
CREATE FUNCTION public.zv_exam_examinee_read(p_token text, p_examinee text, p_category text) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  RETURN (SELECT to_jsonb(k) - '密码' - '计时起点' FROM public.考生表 k
          WHERE k.考类 = p_category::citext AND k.考试人 = p_examinee::citext);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_read(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_read(text, text, text) TO pvn;

-- The questions of 总题库 a filter selects.
CREATE FUNCTION public.zv_exam_count_questions(p_token text, p_filter text) RETURNS integer
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  n integer;
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  EXECUTE 'SELECT count(*) FROM public.总题库 q WHERE ' || public.zv_exam_filter_sql(p_filter) INTO n;
  RETURN n;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_count_questions(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_count_questions(text, text) TO pvn;

-- Adds up to p_count random questions of the filter to an examinee's set; answers the rows added.
CREATE FUNCTION public.zv_exam_draw(p_token text, p_examinee text, p_category text, p_filter text, p_count integer)
RETURNS integer LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  w text;
  drawn integer;
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  w := public.zv_exam_filter_sql(p_filter);
  IF coalesce(p_count, 0) <= 0 THEN
    RETURN 0;
  END IF;
  -- w comes from zv_exam_filter_sql only; the values travel as parameters.
  EXECUTE format(
    'INSERT INTO public.考题库 (考类, 考试人, 发表号, 性质, 正确答案, 答题秒数, 得分数) '
    'SELECT $1, $2, q.发表号, q.性质, q.答案, q.答题秒数, q.得分数 FROM public.总题库 q '
    'WHERE %s ORDER BY random() LIMIT $3', w)
  USING p_category::citext, p_examinee::citext, p_count;
  GET DIAGNOSTICS drawn = ROW_COUNT;
  RETURN drawn;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_draw(text, text, text, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_draw(text, text, text, text, integer) TO pvn;

-- The 性质 codes a type group draws: single and multiple choice only their first four types.
CREATE FUNCTION public.zv_exam_group_types(p_group integer) RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE p_group WHEN 0 THEN ARRAY['0'] WHEN 1 THEN ARRAY['1'] WHEN 2 THEN ARRAY['2', '3', '4', '5']
                      WHEN 3 THEN ARRAY['8', '9', '10', '11'] WHEN 4 THEN ARRAY['14'] WHEN 5 THEN ARRAY['15'] END
$$;

-- Builds the question sets of the given examinees of a category from its filter, counts and
-- points, in the caller's transaction: their old sets go; the bank is read once for the keys
-- of each type group the filter selects; every examinee draws each group's count from them at
-- random without repeats (fewer when the group has fewer); the rows are numbered by type and
-- question number and get the category's points; the examinees' rows start afresh and their
-- exam tokens end. Refused (22023) for an empty or unreadable filter, with nothing changed.
CREATE FUNCTION public.zv_exam_build_sets(c public.考类表, p_examinees citext[]) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  w text;
  counts integer[] := ARRAY[coalesce(c.知识题数, 0), coalesce(c.判断题数, 0), coalesce(c.单选题数, 0),
                            coalesce(c.多选题数, 0), coalesce(c.填空题数, 0), coalesce(c.解答题数, 0)];
  points real[] := ARRAY[c.知识题分, c.判断题分, c.单选题分, c.多选题分, c.填空题分, c.解答题分];
  taken integer[] := ARRAY[0, 0, 0, 0, 0, 0];
  drawn text[] := ARRAY[]::text[];
  g integer;
  r record;
  cnt integer;
  size integer;
  placed integer := 0;
  topped integer;
  renumber boolean := false;
BEGIN
  IF coalesce(btrim(c.条件串), '') = '' THEN
    RAISE EXCEPTION '条件串不能为空。' USING ERRCODE = '22023';
  END IF;
  w := public.zv_exam_filter_sql(c.条件串);
  DELETE FROM public.考题库 t USING unnest(p_examinees) e(who) WHERE t.考类 = c.考类 AND t.考试人 = e.who;
  FOR g IN 1 .. 6 LOOP
    IF counts[g] > 0 THEN
      drawn := drawn || public.zv_exam_group_types(g - 1);
    END IF;
  END LOOP;
  -- One read of the bank: the row addresses of each group the category draws (fixed-width, so
  -- that a random place in them is found at once), the groups in order.
  FOR r IN EXECUTE format(
      'SELECT CASE WHEN q.性质 IN (''0'', ''1'') THEN q.性质::integer WHEN q.性质 IN (''2'', ''3'', ''4'', ''5'') THEN 2 '
      'WHEN q.性质 IN (''8'', ''9'', ''10'', ''11'') THEN 3 WHEN q.性质 = ''14'' THEN 4 ELSE 5 END AS grp, '
      'array_agg(q.ctid) AS pool FROM public.总题库 q WHERE %s AND q.性质 = ANY ($1) GROUP BY 1 ORDER BY 1', w)
    USING drawn LOOP
    cnt := counts[r.grp + 1];
    size := cardinality(r.pool);
    -- A small group: a random order of all of it for each examinee. A large one: random places
    -- in it, the repeats dropped, cnt of the rest at random. Numbered after the groups before,
    -- by type and question number, with the group's points from the category.
    INSERT INTO public.考题库 (考类, 考试人, 顺序号, 发表号, 性质, 正确答案, 考试回答, 考试得分, 考试时间, 标记人, 附加, 答题秒数, 得分数)
    SELECT c.考类, s.who, placed + row_number() OVER (PARTITION BY s.who ORDER BY abs(public.zv_exam_type(s.性质)), s.发表号),
           s.发表号, s.性质, s.答案, '', 0, '2010-01-01', '', '', s.答题秒数, points[r.grp + 1]
    FROM (SELECT e.who, q.发表号, q.性质, q.答案, q.答题秒数
          FROM unnest(p_examinees) e(who)
          CROSS JOIN LATERAL (
            SELECT y.i FROM (
              SELECT DISTINCT 1 + floor(random() * size)::integer AS i FROM generate_series(1, 2 * cnt + 16)
              WHERE size > 4 * cnt AND e.who IS NOT NULL
              UNION ALL
              SELECT i FROM generate_series(1, size) i WHERE size <= 4 * cnt AND e.who IS NOT NULL) y
            ORDER BY random() LIMIT cnt) d
          CROSS JOIN LATERAL (SELECT * FROM public.总题库 x WHERE x.ctid = r.pool[d.i]) q) s;
    IF size > 4 * cnt THEN
      -- So many repeats that fewer than cnt places were left: practically never; topped up.
      INSERT INTO public.考题库 (考类, 考试人, 发表号, 性质, 正确答案, 考试回答, 考试得分, 考试时间, 标记人, 附加, 答题秒数, 得分数)
      SELECT c.考类, m.who, q.发表号, q.性质, q.答案, '', 0, '2010-01-01', '', '', q.答题秒数, points[r.grp + 1]
      FROM (SELECT e.who, cnt - count(t.主键)::integer AS missing
            FROM unnest(p_examinees) e(who)
            LEFT JOIN public.考题库 t ON t.考类 = c.考类 AND t.考试人 = e.who AND t.性质 = ANY (public.zv_exam_group_types(r.grp))
            GROUP BY e.who HAVING count(t.主键) < cnt) m
      CROSS JOIN LATERAL (
        SELECT x.* FROM unnest(r.pool) p(t) JOIN public.总题库 x ON x.ctid = p.t
        WHERE NOT EXISTS (SELECT 1 FROM public.考题库 t WHERE t.考类 = c.考类 AND t.考试人 = m.who AND t.发表号 = x.发表号)
        ORDER BY random() LIMIT m.missing) q;
      GET DIAGNOSTICS topped = ROW_COUNT;
      renumber := renumber OR topped > 0;
    END IF;
    taken[r.grp + 1] := least(cnt, size);
    placed := placed + least(cnt, size);
  END LOOP;
  IF renumber THEN
    UPDATE public.考题库 t SET 顺序号 = o.rn
    FROM (SELECT x.主键, row_number() OVER (PARTITION BY x.考试人 ORDER BY abs(public.zv_exam_type(x.性质)), x.发表号) AS rn
          FROM public.考题库 x JOIN unnest(p_examinees) e(who) ON x.考类 = c.考类 AND x.考试人 = e.who) o
    WHERE t.主键 = o.主键;
  END IF;
  -- Every examinee drew the same counts: the statistics start afresh from them.
  UPDATE public.考生表 k SET 总题数 = placed, 总对数 = 0,
    知识题数 = taken[1], 知识对数 = 0, 判断题数 = taken[2], 判断对数 = 0, 单选题数 = taken[3], 单选对数 = 0,
    多选题数 = taken[4], 多选对数 = 0, 填空题数 = taken[5], 填空对数 = 0, 解答题数 = taken[6], 解答对数 = 0,
    设置日 = clock_timestamp()::timestamp(0), 考试日 = '2010-01-01', 有效日 = (clock_timestamp() + interval '20 days')::timestamp(0),
    考毕否 = false, 百分分 = 0, 登录次数 = 0, 考试分钟 = c.总分钟数, 已用分钟 = 0, 考类排名 = 990000, 计时起点 = NULL,
    总题分 = (SELECT coalesce(sum(n * coalesce(p, 0)), 0) FROM unnest(taken, points) AS x(n, p))
  FROM unnest(p_examinees) e(who)
  WHERE k.考类 = c.考类 AND k.考试人 = e.who;
  DELETE FROM public.zv_exam_session s USING public.考生表 k, unnest(p_examinees) e(who)
  WHERE s.考生主键 = k.主键 AND k.考类 = c.考类 AND k.考试人 = e.who;
END
$$;

-- Builds an examinee's question set (zv_exam_build_sets); answers the questions drawn.
CREATE FUNCTION public.zv_exam_build_set(p_token text, p_examinee text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET jit = off AS $$
DECLARE
  c public.考类表;
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  SELECT * INTO c FROM public.考类表 x WHERE x.考类 = p_category::citext;
  IF NOT FOUND THEN
    RAISE EXCEPTION '远程数据库中，无对应记录！' USING ERRCODE = '22023';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.考生表 k WHERE k.考类 = c.考类 AND k.考试人 = p_examinee::citext) THEN
    RAISE EXCEPTION '无考生数据错误！' USING ERRCODE = '22023';
  END IF;
  PERFORM public.zv_exam_build_sets(c, ARRAY[p_examinee::citext]);
  RETURN (SELECT count(*) FROM public.考题库 t WHERE t.考类 = c.考类 AND t.考试人 = p_examinee::citext);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_build_set(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_build_set(text, text, text) TO pvn;

-- Builds the question set of every examinee of a category at once; answers the examinees.
-- (The builds run without JIT: their estimates pass its threshold, while the work is short.)
CREATE FUNCTION public.zv_exam_build_category(p_token text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET jit = off AS $$
DECLARE
  c public.考类表;
  who citext[];
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  SELECT * INTO c FROM public.考类表 x WHERE x.考类 = p_category::citext;
  IF NOT FOUND THEN
    RAISE EXCEPTION '远程数据库中，无对应记录！' USING ERRCODE = '22023';
  END IF;
  SELECT coalesce(array_agg(k.考试人), ARRAY[]::citext[]) INTO who FROM public.考生表 k WHERE k.考类 = c.考类;
  PERFORM public.zv_exam_build_sets(c, who);
  RETURN cardinality(who);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_build_category(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_build_category(text, text) TO pvn;

-- Deletes an examinee's question set.
CREATE FUNCTION public.zv_exam_delete_questions(p_token text, p_examinee text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  n integer;
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  DELETE FROM public.考题库 t WHERE t.考试人 = p_examinee::citext AND t.考类 = p_category::citext;
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN n;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_delete_questions(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_delete_questions(text, text, text) TO pvn;

-- Gives every examinee of a category a new random password from 100000 to 999999 (a
-- cryptographic generator, no two alike in one run); only the hashes are stored. The
-- passwords are answered this once, for showing and printing. Hashing takes a while for each
-- examinee: a notice "zv_progress done/total" after each one tells the caller how far it is.
CREATE FUNCTION public.zv_exam_regenerate_passwords(p_token text, p_category text)
RETURNS TABLE (考试人 citext, 密码 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET client_min_messages = notice AS $$
#variable_conflict use_column
DECLARE
  u public.用户表 := public.zv_exam_admin(p_token);
  k record;
  pw text;
  used text[] := ARRAY[]::text[];
  total integer;
  done integer := 0;
BEGIN
  SELECT count(*) INTO total FROM public.考生表 x WHERE x.考类 = p_category::citext;
  FOR k IN SELECT x.主键, x.考试人 FROM public.考生表 x WHERE x.考类 = p_category::citext ORDER BY x.考试人 FOR UPDATE LOOP
    LOOP
      -- 4 random bytes reduced to 900000 values; the bias of the reduction is below 1e-3.
      pw := (100000 + (('x' || encode(public.gen_random_bytes(4), 'hex'))::bit(32)::bigint & 4294967295) % 900000)::text;
      EXIT WHEN NOT pw = ANY (used);
    END LOOP;
    used := used || pw;
    UPDATE public.考生表 x SET 密码 = public.zv_exam_hash(pw) WHERE x.主键 = k.主键;
    done := done + 1;
    RAISE NOTICE 'zv_progress %/%', done, greatest(total, done);
    考试人 := k.考试人;
    密码 := pw;
    RETURN NEXT;
  END LOOP;
  PERFORM public.zv_audit_write(u.用户号, '考生表', p_category, '密码', NULL, '(新密码)');
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_regenerate_passwords(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_regenerate_passwords(text, text) TO pvn;

-- Scores an examinee into 考生表; answers the report, empty when there is no such examinee.
CREATE FUNCTION public.zv_exam_score_examinee(p_token text, p_examinee text, p_category text) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  pk integer;
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  SELECT k.主键 INTO pk FROM public.考生表 k WHERE k.考类 = p_category::citext AND k.考试人 = p_examinee::citext;
  IF NOT FOUND THEN
    RETURN '';
  END IF;
  RETURN public.zv_exam_score_row(pk);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_score_examinee(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_score_examinee(text, text, text) TO pvn;

-- Ranks a category's examinees 1..n: higher 百分分 first, then fewer minutes used, then the
-- older row; no two share a rank. Answers the examinees ranked.
CREATE FUNCTION public.zv_exam_rank_category(p_token text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  n integer;
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  UPDATE public.考生表 k SET 考类排名 = o.rn
  FROM (SELECT x.主键, row_number() OVER (ORDER BY coalesce(x.百分分, 0) DESC, coalesce(x.已用分钟, 0), x.主键) AS rn
        FROM public.考生表 x WHERE x.考类 = p_category::citext) o
  WHERE k.主键 = o.主键;
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN n;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_rank_category(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_rank_category(text, text) TO pvn;
