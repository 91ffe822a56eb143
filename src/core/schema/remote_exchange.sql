-- The paper exchange on the shared remote database: upload of a paper and its questions, the
-- paper library, the download with its charge, the recount and the moderation of papers.
-- Loaded last, by its owner; follows the conventions written at the top of
-- remote_tables.sql (token first, SECURITY DEFINER, pinned search_path, EXECUTE for pvn only,
-- rights from the server's own rows, audit of levels, balances and prices).
--
-- Levels of a paper (试卷库.信誉度) and its questions: 4 sent back (hidden from users below
-- level 7), 7 approved, 8 and above fixed (only the top administrator uploads over it), 9 priced
-- (虚拟金 holds the price in coins). A level below 4 is stored as the level + 4.

-- ---------------------------------------------------------------------------------------------
-- Helpers, not callable by pvn.

-- The helpers of this file are plpgsql, whose plans a session keeps: a non-inlined SQL
-- function is planned afresh on every call, which an upload of a thousand questions feels.
-- The rules that are single expressions are plain SQL instead, which the caller's plan takes
-- in whole (no SET clause, so that they inline).

-- The level stored for a level sent by a client: below 4 it goes up by 4.
CREATE FUNCTION public.zv_stored_level(p_level integer) RETURNS smallint
LANGUAGE sql IMMUTABLE AS $$
  SELECT (CASE WHEN coalesce(p_level, 0) < 4 THEN greatest(coalesce(p_level, 0), 0) + 4 ELSE least(p_level, 9) END)::smallint
$$;

-- The highest level a user may give a paper or question by uploading it: administrators any,
-- reviewers (level 7) the approved level, everyone else 6 (unreviewed).
CREATE FUNCTION public.zv_upload_level_cap(u public.用户表, p_admin boolean) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_admin THEN 9 WHEN coalesce(u.信誉度, 0) >= 7 THEN 7 ELSE 6 END
$$;

-- Whether a caller may upload over a paper row: its owner or an administrator, and over a
-- fixed paper (level 8 and above) only the top administrator.
CREATE FUNCTION public.zv_may_upload_to(u public.用户表, p_admin boolean, p_top boolean, p public.试卷库) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT (p_admin OR p.用户号 IS NOT DISTINCT FROM u.用户号) AND (coalesce(p.信誉度, 0) < 8 OR p_top)
$$;

-- The bytes a question stores that count against its owner's store: its pictures and every text
-- a client sends (the texts, the choices, the codes, the pictures' formats, the key).
-- octet_length reads a stored value's size without unpacking it.
CREATE FUNCTION public.zv_question_bytes(b1 bytea, b2 bytea, VARIADIC t text[]) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(octet_length(b1), 0)::bigint + coalesce(octet_length(b2), 0)
       + coalesce((SELECT sum(octet_length(x)) FROM unnest(t) x), 0)::bigint
$$;

-- Keeps zv_user_store: after each statement that inserts, updates or deletes rows of 总题库, adds
-- to each owner's total what the statement changed of it (the rows' bytes after, less before; a
-- row moved to another owner counts off the one and onto the other). Owners whose total stays
-- the same are not written, so an update of levels or stamps locks no total. The totals are
-- written in the order of their ids, so that two statements never take them crosswise.
CREATE FUNCTION public.zv_user_store_keep() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    INSERT INTO public.zv_user_store AS s (用户号, 字节数)
    SELECT d.用户号, d.bytes FROM (
      SELECT n.用户号, sum(public.zv_question_bytes(n.位图, n.位图2, n.问题, n.解答, n.选A, n.选B, n.选C, n.选D, n.选E, n.近关联,
                               n.位置, n.阶段, n.类别, n.性质, n.难度, n.问TXT, n.图片, n.答案, n.图片2)) AS bytes
      FROM zv_new n WHERE n.用户号 IS NOT NULL GROUP BY n.用户号) d
    WHERE d.bytes <> 0 ORDER BY d.用户号
    ON CONFLICT (用户号) DO UPDATE SET 字节数 = s.字节数 + excluded.字节数;
  ELSIF TG_OP = 'DELETE' THEN
    INSERT INTO public.zv_user_store AS s (用户号, 字节数)
    SELECT d.用户号, d.bytes FROM (
      SELECT o.用户号, -sum(public.zv_question_bytes(o.位图, o.位图2, o.问题, o.解答, o.选A, o.选B, o.选C, o.选D, o.选E, o.近关联,
                               o.位置, o.阶段, o.类别, o.性质, o.难度, o.问TXT, o.图片, o.答案, o.图片2)) AS bytes
      FROM zv_old o WHERE o.用户号 IS NOT NULL GROUP BY o.用户号) d
    WHERE d.bytes <> 0 ORDER BY d.用户号
    ON CONFLICT (用户号) DO UPDATE SET 字节数 = s.字节数 + excluded.字节数;
  ELSE
    INSERT INTO public.zv_user_store AS s (用户号, 字节数)
    SELECT d.用户号, d.bytes FROM (
      SELECT x.用户号, sum(x.bytes) AS bytes FROM (
        SELECT n.用户号, public.zv_question_bytes(n.位图, n.位图2, n.问题, n.解答, n.选A, n.选B, n.选C, n.选D, n.选E, n.近关联,
                               n.位置, n.阶段, n.类别, n.性质, n.难度, n.问TXT, n.图片, n.答案, n.图片2) AS bytes
        FROM zv_new n
        UNION ALL
        SELECT o.用户号, -public.zv_question_bytes(o.位图, o.位图2, o.问题, o.解答, o.选A, o.选B, o.选C, o.选D, o.选E, o.近关联,
                               o.位置, o.阶段, o.类别, o.性质, o.难度, o.问TXT, o.图片, o.答案, o.图片2)
        FROM zv_old o) x
      WHERE x.用户号 IS NOT NULL GROUP BY x.用户号) d
    WHERE d.bytes <> 0 ORDER BY d.用户号
    ON CONFLICT (用户号) DO UPDATE SET 字节数 = s.字节数 + excluded.字节数;
  END IF;
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION public.zv_user_store_keep() FROM PUBLIC;

-- A TRUNCATE of 总题库 (an owner's reset) empties the totals with it.
CREATE FUNCTION public.zv_user_store_clear() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  DELETE FROM public.zv_user_store;
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION public.zv_user_store_clear() FROM PUBLIC;

-- The totals of the rows already stored, then the triggers that keep them, with 总题库 held
-- against writes in between so that no change falls between the two.
BEGIN;
LOCK TABLE public.总题库 IN SHARE ROW EXCLUSIVE MODE;
INSERT INTO public.zv_user_store AS s (用户号, 字节数)
SELECT q.用户号, sum(public.zv_question_bytes(q.位图, q.位图2, q.问题, q.解答, q.选A, q.选B, q.选C, q.选D, q.选E, q.近关联,
                               q.位置, q.阶段, q.类别, q.性质, q.难度, q.问TXT, q.图片, q.答案, q.图片2))
FROM public.总题库 q WHERE q.用户号 IS NOT NULL GROUP BY q.用户号
ON CONFLICT (用户号) DO UPDATE SET 字节数 = excluded.字节数;
CREATE TRIGGER 总题库_存储_增 AFTER INSERT ON public.总题库 REFERENCING NEW TABLE AS zv_new
  FOR EACH STATEMENT EXECUTE FUNCTION public.zv_user_store_keep();
CREATE TRIGGER 总题库_存储_改 AFTER UPDATE ON public.总题库 REFERENCING OLD TABLE AS zv_old NEW TABLE AS zv_new
  FOR EACH STATEMENT EXECUTE FUNCTION public.zv_user_store_keep();
CREATE TRIGGER 总题库_存储_删 AFTER DELETE ON public.总题库 REFERENCING OLD TABLE AS zv_old
  FOR EACH STATEMENT EXECUTE FUNCTION public.zv_user_store_keep();
CREATE TRIGGER 总题库_存储_清 AFTER TRUNCATE ON public.总题库
  FOR EACH STATEMENT EXECUTE FUNCTION public.zv_user_store_clear();
COMMIT;

-- A question's 得分数 as stored: within -1000 to 1000, so that the sums and draws of an exam (120
-- questions and more, into real columns) cannot overflow. Not finite values are refused before.
CREATE FUNCTION public.zv_bounded_score(p double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p < -1000 THEN -1000 WHEN p > 1000 THEN 1000 ELSE p END
$$;

-- A whole number within a smallint column's range. Both keep a Null.
CREATE FUNCTION public.zv_bounded_small(p integer) RETURNS smallint
LANGUAGE sql IMMUTABLE AS $$
  SELECT (CASE WHEN p < -32768 THEN -32768 WHEN p > 32767 THEN 32767 ELSE p END)::smallint
$$;

-- What a download of such a paper is answered.
CREATE FUNCTION public.zv_open_exam_refusal() RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT '此试卷的试题正用于进行中的考试，考试结束后才能下载。'::text
$$;

-- Counts a paper's questions by kind into its row; answers 总题数.
CREATE FUNCTION public.zv_recount(p_paper text) RETURNS integer
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  n integer;
BEGIN
  UPDATE public.试卷库 p SET
    总题数 = c.总题数, 知识题数 = c.知识题数, 判断题数 = c.判断题数, 单选题数 = c.单选题数, 多选题数 = c.多选题数,
    填空题数 = c.填空题数, 解答题数 = c.解答题数, 未审题数 = c.未审题数, 图片题数 = c.图片题数
  FROM (SELECT count(*)::integer AS 总题数,
               count(*) FILTER (WHERE q.性质 = '0')::integer AS 知识题数,
               count(*) FILTER (WHERE q.性质 = '1')::integer AS 判断题数,
               count(*) FILTER (WHERE q.性质 IN ('2','3','4','5','6','7'))::integer AS 单选题数,
               count(*) FILTER (WHERE q.性质 IN ('8','9','10','11','12','13'))::integer AS 多选题数,
               count(*) FILTER (WHERE q.性质 = '14')::integer AS 填空题数,
               count(*) FILTER (WHERE q.性质 = '15')::integer AS 解答题数,
               count(*) FILTER (WHERE coalesce(q.信誉度, 0) < 5)::integer AS 未审题数,
               count(*) FILTER (WHERE q.图片 > ' ' OR q.图片2 > ' ')::integer AS 图片题数
        FROM public.总题库 q WHERE q.试卷号 = p_paper) c
  WHERE p.编号 = p_paper
  RETURNING p.总题数 INTO n;
  RETURN coalesce(n, -1);
END
$$;

-- The caller of a moderation action; raises 42501 below the level.
CREATE FUNCTION public.zv_moderator(p_token text, p_level integer) RETURNS public.用户表
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  u public.用户表 := public.zv_session_user(p_token);
BEGIN
  IF coalesce(u.信誉度, 0) < p_level THEN
    RAISE EXCEPTION '你的权限不足于进行此操作！' USING ERRCODE = '42501';
  END IF;
  RETURN u;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Upload.

-- Counts a paper the user uploaded in the user's 上传数 (the user's upload count, which the account
-- window shows), bounded to its column. The caller's own row: only the same user's calls wait.
CREATE FUNCTION public.zv_count_upload(p_user citext) RETURNS void
LANGUAGE sql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
  UPDATE public.用户表 t SET 上传数 = least(coalesce(t.上传数, 0)::bigint + 1, 2147483647)::integer
  WHERE t.用户号 = p_user;
$$;
REVOKE ALL ON FUNCTION public.zv_count_upload(citext) FROM PUBLIC;

-- Sends the caller's paper row. Answers 0 too few questions (fewer than upload_min_questions),
-- 1 no right (another user's paper, a fixed paper, a fixed level or a price the caller may not
-- give, a new number under which another owner's questions are stored, a number kept for the
-- server's own use in zv_unlisted_paper unless an administrator sends it), 2 the remote row was updated, 3 inserted, 4 the caller's upload quota is full (level
-- x 10 papers below level 8). A paper stored (2, 3) counts in the caller's 上传数. The owner is the caller unless an administrator sends it; the
-- level follows zv_stored_level within the caller's cap; 审核员, 审核日期 and the counters are
-- the server's (the finish recounts). Nothing changes on a refusal.
--
-- The right is decided on the paper row read without a lock: a refused caller locks nothing.
-- Only a caller who may change the row locks it, and decides again under the lock. A lock that
-- another transaction holds is waited for at most lock_timeout, then answered busy (55P03).
CREATE FUNCTION public.zv_upload_paper(
  p_token text, p_编号 text, p_名称 text, p_用户号 text, p_父关联 text, p_位置 text, p_阶段 text, p_类别 text,
  p_性质 text, p_难度 text, p_备注 text, p_位关联 text, p_总题数 integer, p_修改否 boolean, p_信誉度 integer,
  p_虚拟金 integer)
RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  u public.用户表;
  admin boolean;
  top boolean;
  old public.试卷库;
  owner citext;
  level smallint;
  held integer;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token);
  PERFORM public.zv_check_width('试卷编号', p_编号, 20), public.zv_check_width('名称', p_名称, 50),
          public.zv_check_width('用户号', p_用户号, 8), public.zv_check_width('父关联', p_父关联, 20),
          public.zv_check_width('位置', p_位置, 20), public.zv_check_width('阶段', p_阶段, 4),
          public.zv_check_width('类别', p_类别, 8), public.zv_check_width('性质', p_性质, 2),
          public.zv_check_width('难度', p_难度, 1), public.zv_check_width('备注', p_备注, 2000),
          public.zv_check_width('位关联', p_位关联, 20);
  IF coalesce(btrim(p_编号), '') = '' THEN
    RAISE EXCEPTION '试卷编号为空。' USING ERRCODE = '22023';
  END IF;
  u := public.zv_session_user(p_token);
  admin := public.zv_is_admin(u);
  top := public.zv_is_top_admin(u);
  IF coalesce(p_总题数, 0) < public.zv_setting_value('upload_min_questions', 30) THEN
    RETURN 0;
  END IF;
  -- A fixed level (8, 9) or a price only from those who may set them; any other level is
  -- stored within the caller's cap (an edited paper of a user below 7 comes back unreviewed).
  level := public.zv_stored_level(p_信誉度);
  IF (level >= 8 AND NOT admin) OR (coalesce(p_虚拟金, 0) <> 0 AND coalesce(u.信誉度, 0) < 9) THEN
    RETURN 1;
  END IF;
  level := least(level, public.zv_upload_level_cap(u, admin));
  owner := CASE WHEN admin AND coalesce(btrim(p_用户号), '') <> '' THEN btrim(p_用户号)::citext ELSE u.用户号 END;
  -- A number kept for the server's own use takes uploads from administrators only.
  IF NOT admin AND EXISTS (SELECT 1 FROM public.zv_unlisted_paper x WHERE x.编号 = p_编号) THEN
    RETURN 1;
  END IF;
  SELECT * INTO old FROM public.试卷库 WHERE 编号 = p_编号;
  IF FOUND AND NOT public.zv_may_upload_to(u, admin, top, old) THEN
    RETURN 1;
  END IF;
  IF FOUND THEN
    SELECT * INTO old FROM public.试卷库 WHERE 编号 = p_编号 FOR UPDATE;
    IF FOUND THEN
      IF NOT public.zv_may_upload_to(u, admin, top, old) THEN
        RETURN 1;
      END IF;
      UPDATE public.试卷库 SET 名称 = p_名称, 用户号 = CASE WHEN admin THEN old.用户号 ELSE owner END, 父关联 = p_父关联,
        位置 = p_位置, 阶段 = p_阶段, 类别 = p_类别, 性质 = p_性质, 难度 = p_难度, 备注 = p_备注, 位关联 = p_位关联,
        修改否 = p_修改否, 信誉度 = level, 虚拟金 = coalesce(p_虚拟金, 0), 上传数 = coalesce(old.上传数, 0) + 1,
        修改日期 = clock_timestamp()::timestamp(0)
      WHERE 编号 = p_编号;
      PERFORM public.zv_audit_write(u.用户号, '试卷库', p_编号, '信誉度', old.信誉度::text, level::text);
      PERFORM public.zv_audit_write(u.用户号, '试卷库', p_编号, '虚拟金', coalesce(old.虚拟金, 0)::text, coalesce(p_虚拟金, 0)::text);
      DELETE FROM public.zv_upload_sent WHERE 编号 = p_编号;
      PERFORM public.zv_count_upload(u.用户号);
      RETURN 2;
    END IF;
  END IF;
  IF NOT admin AND coalesce(u.信誉度, 0) < 8 THEN
    -- The quota is counted and used under a lock of the caller's own row, so that parallel
    -- uploads take turns and each counts the papers the ones before it added. Only the same
    -- user's calls hold that row, briefly; the wait is bounded by this function's lock_timeout.
    PERFORM 1 FROM public.用户表 t WHERE t.用户号 = u.用户号 FOR UPDATE;
    SELECT count(*) INTO held FROM public.试卷库 WHERE 用户号 = u.用户号;
    IF held >= coalesce(u.信誉度, 0) * 10 THEN
      RETURN 4;
    END IF;
  END IF;
  -- A paper number belongs to the owner of what is stored under it: no new row for a number
  -- under which 总题库 holds another owner's questions (a paper deleted from the library but not
  -- its questions, an exam's own questions kept without a library row).
  IF EXISTS (SELECT 1 FROM public.总题库 q WHERE q.试卷号 = p_编号 AND q.用户号 IS DISTINCT FROM owner) THEN
    RETURN 1;
  END IF;
  -- A number that another upload took meanwhile is not the caller's to change.
  INSERT INTO public.试卷库 (排序, 编号, 名称, 用户号, 父关联, 位置, 阶段, 类别, 性质, 难度, 备注, 位关联, 总题数, 知识题数,
    判断题数, 单选题数, 多选题数, 填空题数, 解答题数, 未审题数, 图片题数, 修改否, 信誉度, 虚拟金, 上传数, 下载数, 新建日期, 修改日期)
  VALUES (0, p_编号, p_名称, owner, p_父关联, p_位置, p_阶段, p_类别, p_性质, p_难度, p_备注, p_位关联, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    p_修改否, level, coalesce(p_虚拟金, 0), 1, 0, clock_timestamp()::timestamp(0), clock_timestamp()::timestamp(0))
  ON CONFLICT (编号) DO NOTHING;
  IF NOT FOUND THEN
    RETURN 1;
  END IF;
  DELETE FROM public.zv_upload_sent WHERE 编号 = p_编号;
  PERFORM public.zv_count_upload(u.用户号);
  RETURN 3;
EXCEPTION WHEN lock_not_available THEN
  RAISE EXCEPTION '此试卷或你的账户正在处理另一项操作，请稍后再试。' USING ERRCODE = '55P03';
END
$$;
REVOKE ALL ON FUNCTION public.zv_upload_paper(text, text, text, text, text, text, text, text, text, text, text, text,
  integer, boolean, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_upload_paper(text, text, text, text, text, text, text, text, text, text, text, text,
  integer, boolean, integer, integer) TO pvn;

-- One question as an upload sends it, the paper number aside.
CREATE TYPE public.zv_question_in AS (
  发表号 text, 用户号 text, 表情号 integer, 信誉度 integer, 发表日期 timestamp, 修改日期 timestamp, 位置 text, 阶段 text,
  类别 text, 性质 text, 难度 text, 排序 integer, 近关联 text, 问题 text, 问txt text, 图片 text, 位图 bytea, 选a text,
  选b text, 选c text, 选d text, 选e text, 答案 text, 图片2 text, 位图2 bytea, 解答 text, 答题秒数 integer, 修改数 integer,
  得分数 double precision);

-- Sends a batch of questions of a paper the caller may upload to (its owner or an
-- administrator, not fixed unless the top administrator), in one transaction. Answers a code for
-- each question in the order sent: 1 a new row, 0 the caller's row of this number in this paper
-- was updated, 2 the number is taken by a question the caller may not overwrite (choose another
-- number), 3 refused (a picture over picture_max_bytes), 4 refused (the caller's store on the
-- server would pass user_max_bytes; users below level 8). A number sent twice in one batch is
-- written once, for its first occurrence; the repeats are answered 2. A refused question leaves
-- the others of the batch in place; a failure (an empty number, a text over its limit, a score
-- that is not finite, a row held by another upload) keeps none of them. The owner is the caller
-- unless an administrator sends it; the level is capped as for the paper; 得分数 is kept within
-- -1000 to 1000 and the small counters within their columns; 上传数 counts on the server; the
-- answer statistics, 审核员, 审核日期 and 虚拟金 of a question are the server's.
--
-- Everything sent is bounded and the right decided before any lock. Then the paper's row is
-- held while the batch is written, so that parallel batches of one paper take turns and the
-- question count below counts them all; of the numbers sent only the caller's own rows of this
-- paper are locked (another user's numbers are answered 2 from a read without a lock), and the
-- store is read from the caller's own total (zv_user_store, one row) under the lock of the
-- caller's own row, as the upload quota is. A lock that another transaction holds is waited
-- for at most lock_timeout, then answered busy (55P03).
--
-- The batch is written set-wise, a few statements for all its questions. The questions are read
-- from the array by position (p_questions[i]) rather than through unnest(), which would first copy
-- the whole batch, pictures and all, into a tuple store. Its statements are planned once for all
-- batches (plan_cache_mode): a plan made for one batch's values would copy them into the plan.
CREATE FUNCTION public.zv_upload_questions(p_token text, p_paper text, p_questions public.zv_question_in[])
RETURNS integer[]
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET plan_cache_mode = force_generic_plan SET lock_timeout = '5s' AS $$
DECLARE
  u public.用户表;
  admin boolean;
  top boolean;
  cap integer;
  paper public.试卷库;
  max_bytes integer := public.zv_setting_value('picture_max_bytes', 20971520);
  most integer := public.zv_setting_value('paper_max_questions', 10000);
  store_most bigint := public.zv_setting_value('user_max_bytes', 104857600);
  n integer := coalesce(cardinality(p_questions), 0);
  numbers text[];      -- the number of each question, in the order sent
  sendable text[];     -- the numbers whose pictures are within the limit
  ours text[];         -- numbers already on the server that the caller may overwrite
  taken text[];        -- numbers already on the server that the caller may not
  over_store text[] := '{}';  -- numbers refused because the caller's store is full
  locked text[];
  inserted text[];
  used bigint;
  c record;
BEGIN
  PERFORM public.zv_check_call_bytes(pg_column_size(p_questions));
  PERFORM public.zv_check_texts('参数', p_token);
  PERFORM public.zv_check_width('试卷编号', p_paper, 20);
  numbers := ARRAY(SELECT (p_questions[i]).发表号 FROM generate_series(1, n) i ORDER BY i);
  IF EXISTS (SELECT 1 FROM unnest(numbers) x WHERE coalesce(btrim(x), '') = '') THEN
    RAISE EXCEPTION '试题编号为空。' USING ERRCODE = '22023';
  END IF;
  PERFORM public.zv_check_width('试题编号', x, 20) FROM unnest(numbers) x WHERE length(x) > 20;
  PERFORM public.zv_check_texts('试题', VARIADIC ARRAY(
    SELECT t FROM generate_series(1, n) i CROSS JOIN LATERAL (SELECT (p_questions[i]).*) q
    CROSS JOIN LATERAL unnest(ARRAY[q.问题, q.问txt, q.选a, q.选b, q.选c, q.选d, q.选e, q.解答, q.近关联, q.图片, q.图片2,
                                    q.位置, q.阶段, q.类别, q.性质, q.难度, q.答案, q.用户号]) t));
  -- The short columns within their widths (only a value over its width reaches the check).
  PERFORM public.zv_check_width(w.name, w.value, w.most)
  FROM generate_series(1, n) i CROSS JOIN LATERAL (SELECT (p_questions[i]).*) q
  CROSS JOIN LATERAL (VALUES ('位置', q.位置, 20), ('阶段', q.阶段, 20), ('类别', q.类别, 20), ('性质', q.性质, 20),
                             ('难度', q.难度, 20), ('图片', q.图片, 255), ('图片2', q.图片2, 255), ('问TXT', q.问txt, 255),
                             ('答案', q.答案, 20), ('用户号', q.用户号, 8)) w(name, value, most)
  WHERE length(w.value) > w.most;
  PERFORM public.zv_check_finite('得分数', q.得分数)
  FROM generate_series(1, n) i CROSS JOIN LATERAL (SELECT (p_questions[i]).得分数) q
  WHERE q.得分数 IN ('NaN', 'Infinity', '-Infinity');

  u := public.zv_session_user(p_token);
  admin := public.zv_is_admin(u);
  top := public.zv_is_top_admin(u);
  cap := public.zv_upload_level_cap(u, admin);
  SELECT * INTO paper FROM public.试卷库 WHERE 编号 = p_paper;
  IF NOT FOUND OR NOT public.zv_may_upload_to(u, admin, top, paper) THEN
    RAISE EXCEPTION '你无权向此试卷上传试题。' USING ERRCODE = '42501';
  END IF;
  IF n = 0 THEN
    RETURN '{}';
  END IF;
  SELECT * INTO paper FROM public.试卷库 WHERE 编号 = p_paper FOR UPDATE;
  IF NOT FOUND OR NOT public.zv_may_upload_to(u, admin, top, paper) THEN
    RAISE EXCEPTION '你无权向此试卷上传试题。' USING ERRCODE = '42501';
  END IF;

  -- The first occurrence of each number, if its pictures are within the limit.
  sendable := ARRAY(
    SELECT q.发表号 FROM generate_series(1, n) i CROSS JOIN LATERAL (SELECT (p_questions[i]).*) q
    WHERE array_position(numbers, q.发表号) = i
      AND greatest(coalesce(octet_length(q.位图), 0), coalesce(octet_length(q.位图2), 0)) <= max_bytes);
  -- Which of these numbers exist, read without a lock; then the caller's own rows are locked
  -- and decided again (a row that stopped being the caller's meanwhile counts as taken).
  SELECT coalesce(array_agg(t.发表号) FILTER (WHERE t.mine), '{}'), coalesce(array_agg(t.发表号) FILTER (WHERE NOT t.mine), '{}')
  INTO ours, taken
  FROM (SELECT x.发表号::text, (x.试卷号 IS NOT DISTINCT FROM p_paper AND (admin OR x.用户号 IS NOT DISTINCT FROM u.用户号)) AS mine
        FROM public.总题库 x WHERE x.发表号 = ANY (sendable)) t;
  IF cardinality(ours) > 0 THEN
    SELECT coalesce(array_agg(y.发表号::text), '{}') INTO locked
    FROM (SELECT x.发表号 FROM public.总题库 x
          WHERE x.发表号 = ANY (ours) AND x.试卷号 = p_paper AND (admin OR x.用户号 = u.用户号) FOR UPDATE) y;
    taken := taken || ARRAY(SELECT x FROM unnest(ours) x WHERE x <> ALL (locked));
    ours := locked;
  END IF;

  -- The caller's store: what the caller's questions hold now, then each question in the order
  -- sent, by what it adds over the row it replaces; one that would pass the limit is refused.
  IF NOT admin AND coalesce(u.信誉度, 0) < 8 THEN
    PERFORM 1 FROM public.用户表 t WHERE t.用户号 = u.用户号 FOR UPDATE;
    -- The caller's own total, locked: the batch's writes add to it below (the triggers of 总题库),
    -- and a total changed meanwhile by a transaction that has committed is read as it is now.
    SELECT s.字节数 INTO used FROM public.zv_user_store s WHERE s.用户号 = u.用户号 FOR UPDATE;
    used := coalesce(used, 0);
    FOR c IN
      SELECT k.number, k.bytes - coalesce(public.zv_question_bytes(o.位图, o.位图2, o.问题, o.解答, o.选A, o.选B, o.选C, o.选D, o.选E, o.近关联,
                               o.位置, o.阶段, o.类别, o.性质, o.难度, o.问TXT, o.图片, o.答案, o.图片2), 0) AS grows
      FROM (SELECT x AS number, i, public.zv_question_bytes(e.位图, e.位图2, e.问题, e.解答, e.选a, e.选b, e.选c, e.选d, e.选e, e.近关联,
                               e.位置, e.阶段, e.类别, e.性质, e.难度, e.问txt, e.图片, e.答案, e.图片2) AS bytes
            FROM unnest(sendable) x CROSS JOIN LATERAL array_position(numbers, x) i
            CROSS JOIN LATERAL (SELECT p_questions[i] AS q) r CROSS JOIN LATERAL (SELECT (r.q).*) e
            WHERE x <> ALL (taken)) k
      LEFT JOIN public.总题库 o ON o.发表号 = k.number AND o.发表号 = ANY (ours)
      ORDER BY k.i
    LOOP
      IF c.grows > 0 AND used + c.grows > store_most THEN
        over_store := over_store || c.number;
      ELSE
        used := used + c.grows;
      END IF;
    END LOOP;
    IF cardinality(over_store) > 0 THEN
      sendable := ARRAY(SELECT x FROM unnest(sendable) x WHERE x <> ALL (over_store));
      ours := ARRAY(SELECT x FROM unnest(ours) x WHERE x <> ALL (over_store));
    END IF;
  END IF;

  UPDATE public.总题库 t SET 用户号 = CASE WHEN admin THEN coalesce(t.用户号, q.owner) ELSE q.owner END,
    表情号 = public.zv_bounded_small(q.表情号), 信誉度 = least(public.zv_stored_level(q.信誉度), cap), 发表日期 = q.发表日期,
    修改日期 = q.修改日期, 位置 = q.位置, 阶段 = q.阶段, 类别 = q.类别, 性质 = q.性质, 难度 = q.难度, 排序 = q.排序,
    近关联 = q.近关联, 问题 = q.问题, 问TXT = q.问txt, 图片 = q.图片, 位图 = q.位图, 选A = q.选a, 选B = q.选b, 选C = q.选c,
    选D = q.选d, 选E = q.选e, 答案 = q.答案, 图片2 = q.图片2, 位图2 = q.位图2, 解答 = q.解答,
    答题秒数 = public.zv_bounded_small(q.答题秒数), 修改数 = public.zv_bounded_small(q.修改数),
    得分数 = public.zv_bounded_score(q.得分数), 上传数 = least(coalesce(t.上传数, 0) + 1, 32767)
  FROM (SELECT array_position(numbers, x) AS i FROM unnest(ours) x) k
  CROSS JOIN LATERAL (SELECT (p_questions[k.i]).*,
                             CASE WHEN admin AND coalesce(btrim((p_questions[k.i]).用户号), '') <> ''
                                  THEN btrim((p_questions[k.i]).用户号)::citext ELSE u.用户号 END AS owner) q
  WHERE t.发表号 = q.发表号;

  WITH added AS (
    INSERT INTO public.总题库 (用户号, 表情号, 信誉度, 发表日期, 修改日期, 位置, 阶段, 类别, 性质, 难度, 试卷号, 排序, 发表号,
      近关联, 问题, 问TXT, 图片, 位图, 选A, 选B, 选C, 选D, 选E, 答案, 图片2, 位图2, 解答, 答题秒数, 修改数, 答题数, 答对数, 得分数,
      上传数, 下载数, 虚拟金)
    SELECT CASE WHEN admin AND coalesce(btrim(q.用户号), '') <> '' THEN btrim(q.用户号)::citext ELSE u.用户号 END,
      public.zv_bounded_small(q.表情号), least(public.zv_stored_level(q.信誉度), cap), q.发表日期, q.修改日期, q.位置, q.阶段,
      q.类别, q.性质, q.难度, p_paper, q.排序, q.发表号, q.近关联, q.问题, q.问txt, q.图片, q.位图, q.选a, q.选b, q.选c, q.选d,
      q.选e, q.答案, q.图片2, q.位图2, q.解答, public.zv_bounded_small(q.答题秒数), public.zv_bounded_small(q.修改数), 0, 0,
      public.zv_bounded_score(q.得分数), 1, 0, 0
    FROM (SELECT array_position(numbers, x) AS i FROM unnest(sendable) x
          WHERE x <> ALL (ours) AND x <> ALL (taken)) k
    CROSS JOIN LATERAL (SELECT (p_questions[k.i]).*) q
    ON CONFLICT (发表号) DO NOTHING  -- taken at this moment by another upload
    RETURNING 发表号)
  SELECT coalesce(array_agg(发表号::text), '{}') INTO inserted FROM added;

  INSERT INTO public.zv_upload_sent (编号, 发表号) SELECT p_paper, x FROM unnest(ours || inserted) x ON CONFLICT DO NOTHING;

  IF (SELECT count(*) FROM public.总题库 x WHERE x.试卷号 = p_paper) > most THEN
    RAISE EXCEPTION '一份试卷最多 % 道试题。', most USING ERRCODE = '54000';
  END IF;
  RETURN ARRAY(
    SELECT CASE WHEN array_position(numbers, numbers[i]) <> i THEN 2
                WHEN numbers[i] = ANY (over_store) THEN 4
                WHEN numbers[i] <> ALL (sendable) THEN 3
                WHEN numbers[i] = ANY (ours) THEN 0
                WHEN numbers[i] = ANY (inserted) THEN 1
                ELSE 2 END
    FROM generate_series(1, n) i ORDER BY i);
EXCEPTION WHEN lock_not_available THEN
  RAISE EXCEPTION '此试卷正在上传或修改，请稍后再试。' USING ERRCODE = '55P03';
END
$$;
REVOKE ALL ON FUNCTION public.zv_upload_questions(text, text, public.zv_question_in[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_upload_questions(text, text, public.zv_question_in[]) TO pvn;

-- Ends an upload run: the paper owner's questions of the paper that this run did not send (the
-- older questions of a re-uploaded paper) are removed, and the paper is recounted. Answers 总题数. The right is
-- decided before the paper row is locked, and again under the lock.
CREATE FUNCTION public.zv_upload_finish(p_token text, p_paper text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  u public.用户表;
  admin boolean;
  top boolean;
  paper public.试卷库;
  n integer;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_paper);
  u := public.zv_session_user(p_token);
  admin := public.zv_is_admin(u);
  top := public.zv_is_top_admin(u);
  SELECT * INTO paper FROM public.试卷库 WHERE 编号 = p_paper;
  IF NOT FOUND OR NOT public.zv_may_upload_to(u, admin, top, paper) THEN
    RAISE EXCEPTION '你无权修改此试卷。' USING ERRCODE = '42501';
  END IF;
  SELECT * INTO paper FROM public.试卷库 WHERE 编号 = p_paper FOR UPDATE;
  IF NOT FOUND OR NOT public.zv_may_upload_to(u, admin, top, paper) THEN
    RAISE EXCEPTION '你无权修改此试卷。' USING ERRCODE = '42501';
  END IF;
  -- Only the paper owner's questions go: a question another owner keeps under the number (an
  -- administrator's) is not the run's to remove.
  DELETE FROM public.总题库 q WHERE q.试卷号 = p_paper AND q.用户号 IS NOT DISTINCT FROM paper.用户号
    AND NOT EXISTS (SELECT 1 FROM public.zv_upload_sent s WHERE s.编号 = p_paper AND s.发表号 = q.发表号);
  DELETE FROM public.zv_upload_sent WHERE 编号 = p_paper;
  n := public.zv_recount(p_paper);
  -- The paper row claimed its size; a run that sent fewer questions than the server's minimum
  -- leaves the paper sent back, hidden from ordinary users.
  IF n < public.zv_setting_value('upload_min_questions', 30) AND NOT admin AND coalesce(paper.信誉度, 0) > 4 THEN
    UPDATE public.试卷库 SET 信誉度 = 4 WHERE 编号 = p_paper;
    PERFORM public.zv_audit_write(u.用户号, '试卷库', p_paper, '信誉度', paper.信誉度::text, '4');
  END IF;
  RETURN n;
EXCEPTION WHEN lock_not_available THEN
  RAISE EXCEPTION '此试卷正在上传或修改，请稍后再试。' USING ERRCODE = '55P03';
END
$$;
REVOKE ALL ON FUNCTION public.zv_upload_finish(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_upload_finish(text, text) TO pvn;

-- The remote paper of a number as the upload's look-up needs it: owner, question count and
-- level; no row when there is none.
CREATE FUNCTION public.zv_paper_lookup(p_token text, p_paper text)
RETURNS TABLE (用户号 citext, 总题数 integer, 信誉度 smallint)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  u public.用户表;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_paper);
  u := public.zv_session_user(p_token);
  RETURN QUERY SELECT p.用户号, p.总题数, p.信誉度 FROM public.试卷库 p WHERE p.编号 = p_paper;
END
$$;
REVOKE ALL ON FUNCTION public.zv_paper_lookup(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_paper_lookup(text, text) TO pvn;

-- The caller's number of papers on the server (the upload quota line).
CREATE FUNCTION public.zv_paper_count_own(p_token text) RETURNS integer
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  u public.用户表;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token);
  u := public.zv_session_user(p_token);
  RETURN (SELECT count(*) FROM public.试卷库 WHERE 用户号 = u.用户号);
END
$$;
REVOKE ALL ON FUNCTION public.zv_paper_count_own(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_paper_count_own(text) TO pvn;

-- ---------------------------------------------------------------------------------------------
-- The paper library.

-- Whether the library list shows a paper (its owner, level and category) to a user of p_id at
-- p_level: p_own, the user's own papers; else papers above level 4 (all from level 7 on) of the
-- category p_category and its sub-categories (codes that begin with it; empty for all).
-- Written in SQL, so that it is inlined in the list's queries as if written there: hence no SET
-- clause (one stops the inlining). Its body is read under the path the list pins, and only the
-- owner may call it (functions are not executable by PUBLIC here).
CREATE FUNCTION public.zv_paper_listed(p_owner citext, p_paper_level smallint, p_paper_category varchar,
                                       p_own boolean, p_id citext, p_level integer, p_category text)
RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN coalesce(p_own, false) THEN p_owner = p_id
              ELSE (p_level >= 7 OR coalesce(p_paper_level, 0) > 4)
                   AND (p_category = '' OR left(coalesce(p_paper_category, ''), length(p_category)) = p_category) END
$$;

-- The library list: at most 100 x level papers (200 below level 3), in 排序 order, with the
-- names of the stage and category. Users below level 7 see papers above level 4 only, except
-- their own in the own-papers list. p_category: a category code whose papers and
-- sub-categories (codes that begin with it) are listed; empty for all. No answer, explanation
-- or picture leaves the server here.
CREATE FUNCTION public.zv_paper_list(p_token text, p_category text, p_own boolean)
RETURNS TABLE (排序 integer, 编号 varchar(20), 名称 varchar(50), 用户号 citext, 位置 text, 阶段 text, 类别 text,
               难度 varchar(1), 下载数 integer, 知识题数 integer, 判断题数 integer, 单选题数 integer, 多选题数 integer,
               填空题数 integer, 解答题数 integer, 总题数 integer, 未审题数 integer, 图片题数 integer, 信誉度 smallint,
               虚拟金 smallint, 审核日期 timestamp(0))
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  u public.用户表;
  level integer;
  size integer;
  c text := coalesce(p_category, '');
  bought jsonb;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_category);
  u := public.zv_session_user(p_token);
  level := coalesce(u.信誉度, 0);
  size := CASE WHEN level >= 3 THEN 100 * least(level, 9) ELSE 200 END;
  -- 下载数: the count kept in the paper row before the ledger, and the downloads in the ledger,
  -- summed for the papers of the page only, in one grouped pass, before the page is read (a sum
  -- per row ran for every paper before the sort and the limit; a join of the sums to the page
  -- after it cost a copy, a hash and a sort of the page). The page's numbers go to the ledger as
  -- one array: its rows are read block by block once, whatever size the plan guesses for the
  -- page. Both statements see the same rows: a STABLE function reads one snapshot.
  -- The papers kept for the server's own use are left out by one hashed set, read once a
  -- statement: a look-up in their key for every paper cost as much as the rest of the page.
  -- (Both numbers are never null, so NOT IN leaves out exactly the papers held there.)
  SELECT coalesce(jsonb_object_agg(x.编号, x.n), '{}') INTO bought FROM (
    SELECT b.编号, sum(b.次数) AS n FROM public.zv_purchase b
    WHERE b.编号 = ANY (ARRAY(
      SELECT p.编号 FROM public.试卷库 p
      WHERE public.zv_paper_listed(p.用户号, p.信誉度, p.类别, p_own, u.用户号, level, c)
        AND p.编号 NOT IN (SELECT x.编号 FROM public.zv_unlisted_paper x)
      ORDER BY p.排序, p.编号
      LIMIT size))
    GROUP BY b.编号) x;
  RETURN QUERY
    SELECT p.排序, p.编号, p.名称, p.用户号, ''::text, s.名称, k.名称, p.难度,
           (coalesce(p.下载数, 0) + coalesce((bought ->> p.编号::text)::bigint, 0))::integer,
           p.知识题数, p.判断题数, p.单选题数,
           p.多选题数, p.填空题数, p.解答题数, p.总题数, p.未审题数, p.图片题数, p.信誉度, p.虚拟金, p.审核日期
    FROM public.试卷库 p
    LEFT JOIN public.列类别 k ON p.类别 = k.编号
    LEFT JOIN public.列阶段 s ON p.阶段 = s.编号
    WHERE public.zv_paper_listed(p.用户号, p.信誉度, p.类别, p_own, u.用户号, level, c)
      AND p.编号 NOT IN (SELECT x.编号 FROM public.zv_unlisted_paper x)
    ORDER BY p.排序, p.编号
    LIMIT size;
END
$$;
REVOKE ALL ON FUNCTION public.zv_paper_list(text, text, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_paper_list(text, text, boolean) TO pvn;

-- Level 9 reorders papers by their 排序. Answers the rows changed.
CREATE FUNCTION public.zv_paper_set_order(p_token text, p_paper text, p_order integer) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  u public.用户表;
  old integer;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_paper);
  u := public.zv_moderator(p_token, 9);
  SELECT 排序 INTO old FROM public.试卷库 WHERE 编号 = p_paper FOR UPDATE;
  IF NOT FOUND THEN
    RETURN 0;
  END IF;
  UPDATE public.试卷库 SET 排序 = p_order WHERE 编号 = p_paper;
  PERFORM public.zv_audit_write(u.用户号, '试卷库', p_paper, '排序', old::text, p_order::text);
  RETURN 1;
EXCEPTION WHEN lock_not_available THEN
  RAISE EXCEPTION '此试卷正在上传或修改，请稍后再试。' USING ERRCODE = '55P03';
END
$$;
REVOKE ALL ON FUNCTION public.zv_paper_set_order(text, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_paper_set_order(text, text, integer) TO pvn;

-- ---------------------------------------------------------------------------------------------
-- Download.

-- Grants a download of a paper, in one transaction: the paper row is read without a lock (a
-- download holds up neither another download nor the owner); a paper that an open exam draws
-- from is refused to everyone but the administrators, before any charge; the buyer's own row is
-- locked for the balance; the purchase ledger decides a first download (charged the price) or a
-- repeat one (1 coin for a priced paper) and counts it (the paper's 下载数 is its row's count
-- plus the ledger's); the owner and administrators are not charged; a first download of another
-- user's paper counts against the level quota (level x 20 in the last 24 hours); the coins must
-- cover the charge; the charge is taken (audited) and the ledger row written; then the paper row
-- is answered. A refusal answers one row whose 编号 is '' and whose 名称 says why; nothing
-- changes then. p_held is the client's own view and is not used. The buyer's row held by
-- another call is waited for at most lock_timeout, then answered busy (55P03).
CREATE FUNCTION public.zv_download_paper(p_token text, p_paper text, p_held integer)
RETURNS TABLE (编号 varchar(20), 名称 varchar(50), 用户号 citext, 父关联 varchar(20), 位置 varchar(20), 阶段 varchar(4),
               类别 varchar(8), 性质 varchar(2), 难度 varchar(1), 位关联 varchar(20), 备注 varchar(2000), 总题数 integer,
               知识题数 integer, 判断题数 integer, 单选题数 integer, 多选题数 integer, 填空题数 integer, 解答题数 integer,
               未审题数 integer, 图片题数 integer, 修改否 boolean, 信誉度 smallint, 虚拟金 smallint, 审核员 citext,
               审核日期 timestamp(0), 扣除 integer, 余额 double precision)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
#variable_conflict use_column
DECLARE
  u public.用户表;
  admin boolean;
  buyer public.用户表;
  p public.试卷库;
  bought boolean;
  price integer;
  charge integer;
  recent integer;
  refusal text;
  refused_charge integer := 0;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_paper);
  u := public.zv_session_user(p_token);
  admin := public.zv_is_admin(u);
  buyer := u;
  SELECT * INTO p FROM public.试卷库 t WHERE t.编号 = p_paper;
  IF NOT FOUND OR (coalesce(u.信誉度, 0) < 7 AND coalesce(p.信誉度, 0) <= 4 AND p.用户号 IS DISTINCT FROM u.用户号)
     OR EXISTS (SELECT 1 FROM public.zv_unlisted_paper x WHERE x.编号 = p.编号) THEN
    refusal := '没有这套试卷。';
  ELSIF NOT admin AND public.zv_exam_paper_in_use(p.编号) THEN
    refusal := public.zv_open_exam_refusal();
  ELSE
    SELECT * INTO buyer FROM public.用户表 t WHERE t.用户号 = u.用户号 FOR UPDATE;
    bought := EXISTS (SELECT 1 FROM public.zv_purchase b WHERE b.用户号 = buyer.用户号 AND b.编号 = p.编号);
    price := greatest(coalesce(p.虚拟金, 0), 0);
    charge := CASE WHEN admin OR p.用户号 = buyer.用户号 THEN 0 WHEN bought THEN least(price, 1) ELSE price END;
    IF NOT bought AND NOT admin AND p.用户号 IS DISTINCT FROM buyer.用户号 THEN
      SELECT count(*) INTO recent FROM public.zv_purchase b
      WHERE b.用户号 = buyer.用户号 AND b.首次 > clock_timestamp() - interval '24 hours';
      IF recent >= coalesce(buyer.信誉度, 0) * 20 THEN
        refusal := '下载数已满。';
      END IF;
    END IF;
    IF refusal IS NULL AND coalesce(buyer.虚拟金, 0) < charge THEN
      refusal := '虚拟金不足。';
      refused_charge := charge;
    END IF;
  END IF;
  IF refusal IS NOT NULL THEN
    RETURN QUERY SELECT ''::varchar(20), refusal::varchar(50), NULL::citext, NULL::varchar(20), NULL::varchar(20),
      NULL::varchar(4), NULL::varchar(8), NULL::varchar(2), NULL::varchar(1), NULL::varchar(20), NULL::varchar(2000),
      0, 0, 0, 0, 0, 0, 0, 0, 0, NULL::boolean, NULL::smallint, NULL::smallint, NULL::citext, NULL::timestamp(0),
      refused_charge, buyer.虚拟金;
    RETURN;
  END IF;
  IF charge > 0 THEN
    UPDATE public.用户表 t SET 虚拟金 = coalesce(buyer.虚拟金, 0) - charge WHERE t.用户号 = buyer.用户号;
    PERFORM public.zv_audit_write(buyer.用户号, '用户表', buyer.用户号::text, '虚拟金', buyer.虚拟金::text,
                                  (coalesce(buyer.虚拟金, 0) - charge)::text);
  END IF;
  INSERT INTO public.zv_purchase AS b (用户号, 编号) VALUES (buyer.用户号, p.编号)
  ON CONFLICT (用户号, 编号) DO UPDATE SET 次数 = b.次数 + 1, 最近 = clock_timestamp();
  RETURN QUERY SELECT p.编号, p.名称, p.用户号, p.父关联, p.位置, p.阶段, p.类别, p.性质, p.难度, p.位关联, p.备注, p.总题数,
    p.知识题数, p.判断题数, p.单选题数, p.多选题数, p.填空题数, p.解答题数, p.未审题数, p.图片题数, p.修改否, p.信誉度, p.虚拟金,
    p.审核员, p.审核日期, charge, coalesce(buyer.虚拟金, 0) - charge;
EXCEPTION WHEN lock_not_available THEN
  RAISE EXCEPTION '你的账户正在处理另一项操作，请稍后再试。' USING ERRCODE = '55P03';
END
$$;
REVOKE ALL ON FUNCTION public.zv_download_paper(text, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_download_paper(text, text, integer) TO pvn;

-- Whether the caller may read the questions of a paper now: its owner, an administrator, or a
-- buyer within download_window_minutes of a granted download.
CREATE FUNCTION public.zv_may_read_paper(u public.用户表, p_paper text) RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  RETURN public.zv_is_admin(u)
      OR EXISTS (SELECT 1 FROM public.试卷库 p WHERE p.编号 = p_paper AND p.用户号 = u.用户号)
      OR EXISTS (SELECT 1 FROM public.zv_purchase b WHERE b.用户号 = u.用户号 AND b.编号 = p_paper
                 AND b.最近 > clock_timestamp() - make_interval(mins => public.zv_setting_value('download_window_minutes', 60)));
END
$$;

-- The questions of a granted paper without their picture bytes; 位图长度 and 位图2长度 give the
-- sizes that zv_download_picture then fetches in pieces. Refused (42501) without a grant.
CREATE FUNCTION public.zv_download_questions(p_token text, p_paper text)
RETURNS TABLE (用户号 citext, 表情号 smallint, 信誉度 smallint, 发表日期 timestamp(0), 修改日期 timestamp(0), 位置 text,
               阶段 text, 类别 text, 性质 text, 难度 text, 排序 integer, 发表号 varchar(20), 试卷号 varchar(20), 近关联 text,
               问题 text, 问TXT varchar(255), 图片 text, 位图长度 integer, 选A text, 选B text, 选C text, 选D text, 选E text,
               答案 varchar(20), 图片2 text, 位图2长度 integer, 解答 text, 答题秒数 smallint, 修改数 smallint, 答题数 smallint,
               答对数 smallint, 得分数 double precision, 上传数 smallint, 下载数 smallint, 评价数 smallint, 评价分 smallint,
               报错人 text, 报错信息 text, 审核员 text, 审核日期 timestamp(0), 评金员 text, 虚拟金 smallint)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  u public.用户表;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_paper);
  u := public.zv_session_user(p_token);
  IF NOT public.zv_may_read_paper(u, p_paper) THEN
    RAISE EXCEPTION '请先下载此试卷。' USING ERRCODE = '42501';
  END IF;
  -- A grant made before an exam opened reads nothing of a paper the exam now draws from.
  IF NOT public.zv_is_admin(u) AND public.zv_exam_paper_in_use(p_paper) THEN
    RAISE EXCEPTION '%', public.zv_open_exam_refusal() USING ERRCODE = '42501';
  END IF;
  RETURN QUERY
    SELECT q.用户号, q.表情号, q.信誉度, q.发表日期, q.修改日期, q.位置, q.阶段, q.类别, q.性质, q.难度, q.排序, q.发表号, q.试卷号,
           q.近关联, q.问题, q.问TXT, q.图片, octet_length(q.位图), q.选A, q.选B, q.选C, q.选D, q.选E, q.答案, q.图片2,
           octet_length(q.位图2), q.解答, q.答题秒数, q.修改数, q.答题数, q.答对数, q.得分数, q.上传数, q.下载数, q.评价数, q.评价分,
           q.报错人, q.报错信息, q.审核员, q.审核日期, q.评金员, q.虚拟金
    FROM public.总题库 q WHERE q.试卷号 = p_paper ORDER BY q.排序, q.发表号;
END
$$;
REVOKE ALL ON FUNCTION public.zv_download_questions(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_download_questions(text, text) TO pvn;

-- A piece of a question's picture (1: 位图, 2: 位图2) of a granted paper: p_length bytes (at
-- most 4 MB) from p_offset (0-based). Empty past the end. Refused (42501) without a grant.
CREATE FUNCTION public.zv_download_picture(p_token text, p_paper text, p_number text, p_which integer,
                                           p_offset integer, p_length integer)
RETURNS bytea
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  u public.用户表;
  piece bytea;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_paper, p_number);
  u := public.zv_session_user(p_token);
  IF NOT public.zv_may_read_paper(u, p_paper) THEN
    RAISE EXCEPTION '请先下载此试卷。' USING ERRCODE = '42501';
  END IF;
  IF NOT public.zv_is_admin(u) AND public.zv_exam_paper_in_use(p_paper, p_number) THEN
    RAISE EXCEPTION '%', public.zv_open_exam_refusal() USING ERRCODE = '42501';
  END IF;
  SELECT substring(CASE WHEN p_which = 2 THEN q.位图2 ELSE q.位图 END FROM greatest(p_offset, 0) + 1
                   FOR least(greatest(p_length, 0), 4194304))
    INTO piece FROM public.总题库 q WHERE q.发表号 = p_number AND q.试卷号 = p_paper AND p_which IN (1, 2);
  RETURN coalesce(piece, ''::bytea);
END
$$;
REVOKE ALL ON FUNCTION public.zv_download_picture(text, text, text, integer, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_download_picture(text, text, text, integer, integer, integer) TO pvn;

-- ---------------------------------------------------------------------------------------------
-- Recount and moderation. Each answers the paper rows changed (0: no such paper, nothing done)
-- and is audited.

-- Recounts a paper's questions by kind: its owner, a reviewer (level 7) or an administrator.
-- Answers 总题数, -1 when there is no such paper.
CREATE FUNCTION public.zv_recount_paper(p_token text, p_paper text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  u public.用户表;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_paper);
  u := public.zv_session_user(p_token);
  IF coalesce(u.信誉度, 0) < 7 AND NOT EXISTS (SELECT 1 FROM public.试卷库 p WHERE p.编号 = p_paper AND p.用户号 = u.用户号) THEN
    RAISE EXCEPTION '你无权统计此试卷。' USING ERRCODE = '42501';
  END IF;
  RETURN public.zv_recount(p_paper);
EXCEPTION WHEN lock_not_available THEN
  RAISE EXCEPTION '此试卷正在上传或修改，请稍后再试。' USING ERRCODE = '55P03';
END
$$;
REVOKE ALL ON FUNCTION public.zv_recount_paper(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_recount_paper(text, text) TO pvn;

-- Level 9: deletes the paper and its questions.
CREATE FUNCTION public.zv_paper_delete(p_token text, p_paper text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  u public.用户表;
  p public.试卷库;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_paper);
  u := public.zv_moderator(p_token, 9);
  SELECT * INTO p FROM public.试卷库 WHERE 编号 = p_paper FOR UPDATE;
  IF NOT FOUND THEN
    RETURN 0;
  END IF;
  DELETE FROM public.总题库 WHERE 试卷号 = p_paper;
  DELETE FROM public.试卷库 WHERE 编号 = p_paper;
  PERFORM public.zv_audit_write(u.用户号, '试卷库', p_paper, '删除', p.名称::text, NULL);
  RETURN 1;
EXCEPTION WHEN lock_not_available THEN
  RAISE EXCEPTION '此试卷正在上传或修改，请稍后再试。' USING ERRCODE = '55P03';
END
$$;
REVOKE ALL ON FUNCTION public.zv_paper_delete(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_paper_delete(text, text) TO pvn;

-- Level 8 and up: sets the level of the paper and its questions (a level-8 user always sets 8),
-- stamped with the server's clock.
CREATE FUNCTION public.zv_paper_set_credit(p_token text, p_paper text, p_level integer) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  u public.用户表;
  v smallint;
  old smallint;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_paper);
  u := public.zv_moderator(p_token, 8);
  v := CASE WHEN u.信誉度 = 8 THEN 8 ELSE greatest(0, least(coalesce(p_level, 0), 9)) END;
  SELECT 信誉度 INTO old FROM public.试卷库 WHERE 编号 = p_paper FOR UPDATE;
  IF NOT FOUND THEN
    RETURN 0;
  END IF;
  UPDATE public.试卷库 SET 信誉度 = v, 审核日期 = clock_timestamp()::timestamp(0), 审核员 = u.用户号 WHERE 编号 = p_paper;
  UPDATE public.总题库 SET 信誉度 = v, 审核日期 = clock_timestamp()::timestamp(0), 审核员 = u.用户号 WHERE 试卷号 = p_paper;
  PERFORM public.zv_audit_write(u.用户号, '试卷库', p_paper, '信誉度', old::text, v::text);
  RETURN 1;
EXCEPTION WHEN lock_not_available THEN
  RAISE EXCEPTION '此试卷正在上传或修改，请稍后再试。' USING ERRCODE = '55P03';
END
$$;
REVOKE ALL ON FUNCTION public.zv_paper_set_credit(text, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_paper_set_credit(text, text, integer) TO pvn;

-- Level 9: prices the paper (level 9, 未审题数 0, 虚拟金 the price 0 to 9).
CREATE FUNCTION public.zv_paper_set_price(p_token text, p_paper text, p_price integer) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  u public.用户表;
  v smallint := greatest(0, least(coalesce(p_price, 0), 9));
  old public.试卷库;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_paper);
  u := public.zv_moderator(p_token, 9);
  SELECT * INTO old FROM public.试卷库 WHERE 编号 = p_paper FOR UPDATE;
  IF NOT FOUND THEN
    RETURN 0;
  END IF;
  UPDATE public.试卷库 SET 未审题数 = 0, 信誉度 = 9, 虚拟金 = v WHERE 编号 = p_paper;
  PERFORM public.zv_audit_write(u.用户号, '试卷库', p_paper, '信誉度', old.信誉度::text, '9');
  PERFORM public.zv_audit_write(u.用户号, '试卷库', p_paper, '虚拟金', old.虚拟金::text, v::text);
  RETURN 1;
EXCEPTION WHEN lock_not_available THEN
  RAISE EXCEPTION '此试卷正在上传或修改，请稍后再试。' USING ERRCODE = '55P03';
END
$$;
REVOKE ALL ON FUNCTION public.zv_paper_set_price(text, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_paper_set_price(text, text, integer) TO pvn;

-- Level 7 and up: approves (level 7 for the questions, then the paper) or sends back (level 4,
-- the paper only), stamped with the server's clock. Approval answers the recount (总题数),
-- send-back 1; both -1 when there is no such paper (nothing done).
CREATE FUNCTION public.zv_paper_review(p_token text, p_paper text, p_approve boolean) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  u public.用户表;
  v smallint := CASE WHEN p_approve THEN 7 ELSE 4 END;
  old smallint;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_paper);
  u := public.zv_moderator(p_token, 7);
  SELECT 信誉度 INTO old FROM public.试卷库 WHERE 编号 = p_paper FOR UPDATE;
  IF NOT FOUND THEN
    RETURN -1;
  END IF;
  IF p_approve THEN
    UPDATE public.总题库 SET 信誉度 = 7, 审核日期 = clock_timestamp()::timestamp(0), 审核员 = u.用户号 WHERE 试卷号 = p_paper;
  END IF;
  UPDATE public.试卷库 SET 未审题数 = 0, 信誉度 = v, 审核日期 = clock_timestamp()::timestamp(0), 审核员 = u.用户号 WHERE 编号 = p_paper;
  PERFORM public.zv_audit_write(u.用户号, '试卷库', p_paper, '信誉度', old::text, v::text);
  IF p_approve THEN
    RETURN public.zv_recount(p_paper);
  END IF;
  RETURN 1;
EXCEPTION WHEN lock_not_available THEN
  RAISE EXCEPTION '此试卷正在上传或修改，请稍后再试。' USING ERRCODE = '55P03';
END
$$;
REVOKE ALL ON FUNCTION public.zv_paper_review(text, text, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_paper_review(text, text, boolean) TO pvn;

-- ---------------------------------------------------------------------------------------------
-- A question's pictures for its owner.

-- A question picture of the server's 总题库 (1: 位图, 2: 位图2), for the question's owner or an
-- administrator. No row when the question is missing, has no such picture or is not theirs.
CREATE FUNCTION public.zv_question_picture(p_token text, p_number text, p_which integer)
RETURNS TABLE (发表号 varchar(20), 图片 text, 位图 bytea)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  u public.用户表;
  admin boolean;
BEGIN
  PERFORM public.zv_check_texts('参数', p_token, p_number);
  u := public.zv_session_user(p_token);
  admin := public.zv_is_admin(u);
  RETURN QUERY
    SELECT q.发表号, CASE WHEN p_which = 2 THEN q.图片2 ELSE q.图片 END,
           CASE WHEN p_which = 2 THEN q.位图2 ELSE q.位图 END
    FROM public.总题库 q
    WHERE q.发表号 = p_number AND p_which IN (1, 2) AND (admin OR q.用户号 = u.用户号)
    LIMIT 1;
END
$$;
REVOKE ALL ON FUNCTION public.zv_question_picture(text, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_question_picture(text, text, integer) TO pvn;
